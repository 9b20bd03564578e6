#pragma once
// The option dialogs as the shell reaches them.

// The project options: the chip, its memories and the clock frequency.
class IProjectOptions {
public:
    virtual ~IProjectOptions() = default;
    // Shown modally.
    virtual void Execute() = 0;
    // Shown on its chip page, for a compile without a chip; true when the
    // selected chip changed.
    virtual bool SelectChip() = 0;
    virtual void SetLanguage(char letter) = 0;
};

// The environment options: the type of output file, the colours and the
// language (which it applies itself).
class IEnvironmentOptions {
public:
    virtual ~IEnvironmentOptions() = default;
    virtual void Execute() = 0;
    virtual void SetLanguage(char letter) = 0;
};
