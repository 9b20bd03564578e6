#pragma once
// The peripheral models of a chip that a machine is made with, and the
// kinds of model they are made of. Each kind describes itself once, in its
// model's files: how many models it makes, and the windows that show
// them. The list of the kinds (ModelKinds) is the machine's order of a
// cycle; the models join the machine in it, each taking from the set the
// models it works with and from the chip's descriptions its own.

#include "simulator/DebugWindows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

class TChip;
class TMachine;
class TPeripheralModel;
class TPeripherialComponents;

struct TModelKind {
    // The kind's models, appended in their order.
    void (*Make)(std::vector<std::unique_ptr<TPeripheralModel>>& models);
    // The windows of the kind's models.
    std::span<const TDebugWindowInfo> Windows;
};

// Every kind, in the machine's order of a cycle.
std::span<const TModelKind* const> ModelKinds();

class TChipModels {
public:
    // A model of every kind.
    TChipModels();
    ~TChipModels();
    TChipModels(const TChipModels&) = delete;
    TChipModels& operator=(const TChipModels&) = delete;

    // periphery and chip may be null. The models join the machine for
    // good, in the kinds' order, and bind to one another and to the
    // chip's descriptions (TPeripheralModel::Join).
    void AddTo(TMachine& machine, const TPeripherialComponents* periphery, TChip* chip);
    // For a chip's set-up: a new model of every kind in place of the set's
    // (each inheriting the settings of the one it replaces), which leave
    // the machine and are gone; the new ones join it as AddTo does. What
    // pointed at the old models must take the new ones; the machine's
    // set-up must follow.
    void Renew(TMachine& machine, const TPeripherialComponents* periphery, TChip* chip);

    // The models in the machine's order.
    const std::vector<std::unique_ptr<TPeripheralModel>>& All() const { return Models; }
    // The nth model of type T; null when there is none.
    template <typename T>
    T* Find(std::size_t nth = 0) const
    {
        for (const auto& m : Models)
            if (auto* t = dynamic_cast<T*>(m.get()); t && nth-- == 0)
                return t;
        return nullptr;
    }
    // The same where the model must be there.
    template <typename T>
    T& Get(std::size_t nth = 0) const
    {
        if (T* t = Find<T>(nth))
            return *t;
        throw std::logic_error("the set has no such model");
    }

    // The start of the prescaler the synchronous timers share.
    std::int64_t TimersPrescalerOrigin = 0;

private:
    std::vector<std::unique_ptr<TPeripheralModel>> Models;
};

// A kind's Make: one model of type T made with each of the arguments, or
// one made by default without any.
template <typename T, auto... Args>
void MakeModels(std::vector<std::unique_ptr<TPeripheralModel>>& models)
{
    if constexpr (sizeof...(Args) == 0)
        models.push_back(std::make_unique<T>());
    else
        (models.push_back(std::make_unique<T>(Args)), ...);
}

// A window's model: the nth of type T among the set's.
template <typename T, std::size_t Nth = 0>
TPeripheralModel* NthModel(TChipModels& models)
{
    return models.Find<T>(Nth);
}
