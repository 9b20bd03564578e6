#pragma once
// The programming window: the selected chip, the port-error count, five
// tabs (Operations, Lock bits, Connect, Options, Fuse Bits), the progress
// and Start, Cancel and Skip. A run goes on a worker thread over the
// headless programmer, so the window stays live without a nested message
// pump; the run's boxes are shown on the window's thread while the worker
// waits for their answer, and Cancel reaches the run at its next progress
// step. The window closes when the run ends. A run on the way to a
// debugging session (with the monitor) shows no box for its success: the
// status bar holds the outcome.

#include "programmer/ChipProgrammer.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TProgrammerForm : public QDialog {
    Q_OBJECT
public:
    enum TTab { tabOperations, tabLockBits, tabConnect, tabOptions, tabFuseBits };

    TProgrammerForm(TChipProgrammer& programmer, IUserServices& ui, QWidget* parent = nullptr);
    ~TProgrammerForm() override;

    // Prepares the window as it is shown and shows it modally; the outcome
    // of the run, or none when the window was closed or skipped.
    bool Execute(bool showSkip, bool withMonitor);
    // The window as it is shown, without running its loop (tests show it).
    void Prepare(bool showSkip, bool withMonitor);
    void SetLanguage(char letter);
    // The fuse boxes and lock lists of the chip loaded last.
    void LoadChipBits();

    void Start();
    bool Running() const { return IsRunning; }
    // The rows of the Connect tab, with their tab characters.
    std::array<std::string, 5> ConnectionTexts() const;

    bool HasOutcome = false;
    TRunOutcome LastOutcome = TRunOutcome::Failed;
    bool Skipped = false;
    // What the last run put in the status bar (its outcome, on one line).
    std::string StatusText;
    std::function<void()> OnRunFinished;

    QLabel* ChipLabel;
    QLabel* PortErrorLabel;
    QGroupBox* ProgressGroupBox;
    QProgressBar* ProgressBar;
    QTabWidget* PageControl;
    QCheckBox* CheckDeviceCheckBox;
    QCheckBox* ChipEraseCheckBox;
    QCheckBox* WritePgmCheckBox;
    QCheckBox* WriteEEPROMCheckBox;
    QCheckBox* WriteLockBitsCheckBox;
    QCheckBox* WriteFuseBitsCheckBox;
    QLabel* MemoryLockLabel;
    QComboBox* MemoryLockList;
    QLabel* BootLock0Label;
    QComboBox* BootLock0List;
    QLabel* BootLock1Label;
    QComboBox* BootLock1List;
    QGroupBox* ConnectGroupBox;
    std::array<QLabel*, 5> ConnectPins{};
    std::array<QLabel*, 5> ConnectSignals{};
    QCheckBox* InvertedSignalsCheckBox;
    QCheckBox* LowerSpeedCheckBox;
    QGroupBox* FuseGroupBox;
    QLabel* FuseStateLabel;
    // One per fuse bit; hidden when it cannot be written, disabled while
    // the chip's bits are unknown.
    std::vector<QCheckBox*> FuseBoxes;
    QPushButton* StartButton;
    QPushButton* CancelButton;
    QPushButton* SkipButton;

protected:
    void reject() override;

private:
    class TWorkerServices;
    class TWorkerHost;

    void ControlsEnabled(bool enabled);
    void RunFinished(TRunOutcome outcome);
    void TabShown(int index);
    // The boxes as the bits hold them: disabled while they are unknown.
    void ShowFuseBoxes();
    void FuseToggled(std::size_t index, bool checked);
    void LockListsToBits();
    void ShowPortErrors(int count);
    void ShowProgress(const std::string& caption, int percent);

    TChipProgrammer& Programmer;
    IUserServices& UI;
    std::unique_ptr<TWorkerServices> WorkerServices;
    std::unique_ptr<TWorkerHost> WorkerHost;
    std::thread Worker;
    std::atomic<bool> CancelAsked{false};
    std::atomic<bool> Closing{false};
    bool IsRunning = false;
    bool FusesRead = false;
    bool WithMonitor = false;
    int LoadedGeneration = -1;
    char Language = 'E';
    QGridLayout* FuseGrid;
};
