/*
 * Builds the debugger's windows from the window table. The constructor walks DebugWindows(), packs
 * what a window may need into a TFormPlace, looks up the maker by the row's object name and keeps
 * the result in Forms at the index of the window's number. The form is then handed to the debugger
 * as a raw view pointer, so this object stays the owner and the destructor takes the views back
 * before the forms die. A table row without a maker, or with a model of the wrong type, ends in
 * std::logic_error during construction.
 */
#include "simulator/qt/SimulatorForms.h"

#include "simulator/WindowLayouts.h"
#include "simulator/_ChipModels.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/_PinModel.h"
#include "simulator/_PortModel.h"
#include "simulator/_SPIModel.h"
#include "simulator/_Stopwatches.h"
#include "simulator/_TimerModel.h"
#include "simulator/_Watchdog.h"
#include "simulator/qt/_ADCForm.h"
#include "simulator/qt/_AllInterruptsForm.h"
#include "simulator/qt/_AnalogComparatorForm.h"
#include "simulator/qt/_EEPROMControlForm.h"
#include "simulator/qt/_ExternalInterruptsForm.h"
#include "simulator/qt/_MapForm.h"
#include "simulator/qt/_PinsForm.h"
#include "simulator/qt/_PortForm.h"
#include "simulator/qt/_ProcessTimeForm.h"
#include "simulator/qt/_ProcessorForm.h"
#include "simulator/qt/_SPIForm.h"
#include "simulator/qt/_TimerForm.h"
#include "simulator/qt/_UARTForm.h"
#include "simulator/qt/_WatchDogTimerForm.h"
#include "simulator/qt/_WatchForm.h"
#include "simulator/qt/_WorkingRegistersForm.h"

#include <algorithm>

namespace {

// What a window's maker is given.
struct TFormPlace {
    // The place borrows all it holds and lives for one pass of the constructor's loop, so a form
    // may keep what the references lead to but not the place itself.
    const TDebugWindowInfo& Window;
    TDebug& Debug;
    TWindowLayouts& Layouts;
    TWindowLayout& Block;
    IValueEditor& Editor;
    IUserServices& UI;
    QWidget* Parent;
    // Null for the windows without a model.
    TChipModels* Models;
    TAddWatchForm& AddWatch;

    // The window's model, of the type its window takes.
    template <typename T>
    T& Model() const
    {
        // The row's own accessor picks the model, which is how windows sharing a maker get
        // different models. A missing accessor, missing models, a null result and a model of
        // another type all come out as null here and throw below.
        T* model = Window.Model && Models ? dynamic_cast<T*>(Window.Model(*Models)) : nullptr;
        if (!model)
            throw std::logic_error("the window table gives " + std::string(Window.FormName) + " no model of its kind");
        return *model;
    }
    // The window's block, of the kind its row gives.
    template <typename T>
    T& Layout() const
    {
        // A cast to a reference throws std::bad_cast when the block is of another kind, so no null
        // test is needed.
        return dynamic_cast<T&>(Block);
    }
};

using TMaker = std::unique_ptr<TBaseForm> (*)(const TFormPlace& p);

// One row of the list: the object name as the window table spells it, and the function that makes
// that window. The two spellings must match exactly.
struct TFormMaker {
    std::string_view FormName;
    TMaker Make;
};

// The kind is a template argument, not a parameter, so that each instance is a plain function with
// the signature of TMaker.
template <TMapKind Kind>
std::unique_ptr<TBaseForm> MakeMap(const TFormPlace& p)
{
    return std::make_unique<TMapForm>(Kind, p.Debug, p.Block, p.Editor, p.Parent);
}

template <TWatchKind Kind>
std::unique_ptr<TBaseForm> MakeWatch(const TFormPlace& p)
{
    return std::make_unique<TWatchForm>(Kind, p.Debug, p.Layout<TWatchLayout>(), p.Editor, p.AddWatch, p.UI, p.Parent);
}

// Serves all six port windows: the port shown is decided by the model accessor in the window's
// row, not by the maker.
std::unique_ptr<TBaseForm> MakePort(const TFormPlace& p)
{
    return std::make_unique<TPortForm>(p.Debug, p.Model<TPortModel>(), p.Block, p.Editor, p.Parent);
}

// Uses Models without a null test of its own. That holds because the constructor skips rows that
// name a model when there are no models, so the timer rows must name one.
std::unique_ptr<TBaseForm> MakeTimer(const TFormPlace& p)
{
    return std::make_unique<TTimerForm>(p.Debug, p.Model<TTimerModel>(), p.Models->Get<TPinModel>(),
        p.Layout<TTimerLayout>(), p.Editor, p.UI, p.Parent);
}

// The UART windows are separate form types built from the same arguments, so here the form type is
// the template argument. No model is asked for.
template <typename T>
std::unique_ptr<TBaseForm> MakeUART(const TFormPlace& p)
{
    return std::make_unique<T>(p.Debug, p.Block, p.Editor, p.UI, p.Parent);
}

// The makers of the windows, by object name.
const TFormMaker Makers[] = {
    {"PgmMapForm", MakeMap<TMapKind::Program>},
    {"SRAMMapForm", MakeMap<TMapKind::SRAM>},
    {"EEPROMMapForm", MakeMap<TMapKind::EEPROM>},
    {"IORegistersMapForm", MakeMap<TMapKind::IORegisters>},
    {"WorkingRegistersForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            // The makers written as lambdas must capture nothing, since only then do they convert
            // to the function pointer TMaker; what they need has to come through the place.
            return std::make_unique<TWorkingRegistersForm>(
                p.Debug, p.Layout<TWorkingRegistersLayout>(), p.Editor, p.UI, p.Parent);
        }},
    {"PortAForm", MakePort},
    {"PortBForm", MakePort},
    {"PortCForm", MakePort},
    {"PortDForm", MakePort},
    {"PortEForm", MakePort},
    {"PortFForm", MakePort},
    {"ProcessorForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TProcessorForm>(p.Debug, p.Layout<TProcessorLayout>(), p.Editor, p.UI, p.Parent);
        }},
    {"Timer0Form", MakeTimer},
    {"Timer1Form", MakeTimer},
    {"Timer2Form", MakeTimer},
    {"EEPROMControlForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TEEPROMControlForm>(p.Debug, p.Model<TEEPROMControl>(),
                p.Layout<TEEPROMControlLayout>(), p.Editor, p.UI, p.Parent);
        }},
    {"AllInterruptsForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TAllInterruptsForm>(p.Debug, p.Block, p.Parent);
        }},
    // Finds its model in the machine at every set-up.
    {"ExternalInterruptsForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TExternalInterruptsForm>(p.Debug, p.Block, p.Parent);
        }},
    {"WatchDogTimerForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TWatchDogTimerForm>(
                p.Debug, p.Model<TWatchdog>(), p.Block, p.Editor, p.UI, p.Parent);
        }},
    {"PinsForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TPinsForm>(p.Debug, p.Model<TPinModel>(), p.Block, p.Editor, p.Parent);
        }},
    {"SRAMWatchForm", MakeWatch<TWatchKind::SRAM>},
    {"EEPROMWatchForm", MakeWatch<TWatchKind::EEPROM>},
    {"PgmWatchForm", MakeWatch<TWatchKind::Program>},
    {"AnalogComparatorForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TAnalogComparatorForm>(p.Debug, p.Block, p.Parent);
        }},
    {"ADCForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TADCForm>(p.Debug, p.Block, p.Editor, p.UI, p.Parent);
        }},
    {"SPIForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            return std::make_unique<TSPIForm>(p.Debug, p.Model<TSPIModel>(), p.Block, p.Editor, p.UI, p.Parent);
        }},
    {"UARTForm", MakeUART<TUARTForm>},
    {"UART0Form", MakeUART<TUART0Form>},
    {"UART1Form", MakeUART<TUART1Form>},
    {"ProcessTimeForm",
        [](const TFormPlace& p) -> std::unique_ptr<TBaseForm> {
            // Takes the stopwatches' model and no debugger, unlike the other windows in the list.
            return std::make_unique<TProcessTimeForm>(p.Model<TStopwatches>(), p.Layout<TProcessTimeLayout>(),
                p.Parent);
        }},
};

// Finds the maker by comparing names from the top of the list, so the first of two equal names
// would win. An unknown name throws, which makes a new row in the window table without a maker
// show up at construction.
TMaker MakerOf(std::string_view formName)
{
    const auto* m = std::find_if(
        std::begin(Makers), std::end(Makers), [formName](const TFormMaker& f) { return f.FormName == formName; });
    if (m == std::end(Makers))
        throw std::logic_error("no maker for the window " + std::string(formName));
    return m->Make;
}

} // namespace

// Makes the add-watch dialog first, because the place refers to it for each window, then the
// windows in table order.
TSimulatorForms::TSimulatorForms(TDebug& debug, TWindowLayouts& layouts, IValueEditor& editor, IUserServices& ui,
    QWidget* parent, TChipModels* models)
    : Debug(debug)
{
    AddWatchForm = std::make_unique<TAddWatchForm>(ui, parent);
    // The slots start out null and are indexed by window number, not by position in the table, so
    // the numbers must stay below the count of rows. The watchdog's row, numbered 18, lands in
    // Forms[18] and needs at least 19 rows.
    Forms.resize(DebugWindows().size());
    for (const TDebugWindowInfo& info : DebugWindows()) {
        // The windows of a model are made with the machine's models only.
        if (info.Model && !models)
            continue;
        const TFormPlace place{info, debug, layouts, layouts.Block(info.Window), editor, ui, parent, models,
            *AddWatchForm};
        std::unique_ptr<TBaseForm>& form = Forms[static_cast<std::size_t>(info.Window)];
        // The form is stored before the debugger gets its pointer, so the view is already owned
        // when it is registered.
        form = MakerOf(info.FormName)(place);
        debug.SetView(info.Window, form.get());
    }
}

// Throws std::logic_error through Form when the program watch was not made.
void TSimulatorForms::SetLabels(const TWeb& web) { Form<TWatchForm>("PgmWatchForm").SetLabels(&web); }

// The body runs before the members are destroyed, so the debugger drops its pointers while the
// forms still exist. Forms is declared after AddWatchForm and is therefore destroyed before it,
// which keeps the dialog alive for the watches that refer to it. Windows that were not made are
// set to null again.
TSimulatorForms::~TSimulatorForms()
{
    for (const TDebugWindowInfo& info : DebugWindows())
        Debug.SetView(info.Window, nullptr);
}
