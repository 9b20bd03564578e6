#pragma once
// The simulator windows of the environment, made once with the main window
// and hidden, one for each row of the window table, each by its maker in
// one list keyed by the window's object name: each bound to its block of
// the layout file and to the debugger as its view, and sharing the value
// editor that the main window gives. Without the machine's models, the
// windows that show one are not made and the debugger holds none for them.

#include "simulator/_Debug.h"
#include "simulator/qt/_AddWatchForm.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class IUserServices;
class QWidget;
class IValueEditor;
class TChipModels;
class TWeb;
class TWindowLayout;
class TWindowLayouts;

class TSimulatorForms {
public:
    // models: the machine's peripheral models, whose windows are made only
    // with them.
    TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, IValueEditor& editor, IUserServices& ui,
        QWidget* parent, TChipModels* models = nullptr);
    ~TSimulatorForms();
    TSimulatorForms(const TSimulatorForms&) = delete;
    TSimulatorForms& operator=(const TSimulatorForms&) = delete;

    // The window, made or not.
    bool HasWindow(TDebugWindow window) const { return Debug.View(window) != nullptr; }

    // The window of the object name, of its type; std::logic_error when
    // it was not made or is of another type.
    template <typename T>
    T& Form(std::string_view formName) const
    {
        TBaseForm* form = Forms.at(static_cast<std::size_t>(DebugWindowNamed(formName))).get();
        if (auto* t = dynamic_cast<T*>(form))
            return *t;
        throw std::logic_error("no window " + std::string(formName) + " of that type");
    }

    // The dialog the watches add their names with; made before the
    // windows, gone after them.
    std::unique_ptr<TAddWatchForm> AddWatchForm;

    // The program's labels, for the program watch.
    void SetLabels(const TWeb& web);

private:
    TDebug& Debug;
    // By window; null for a window not made.
    std::vector<std::unique_ptr<TBaseForm>> Forms;
};
