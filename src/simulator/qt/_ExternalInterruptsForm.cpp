/*
 * Puts the records of the external-interrupts model on tabs and carries edits of the selected one
 * back to the machine. SetupForChip looks the models up, rebuilds the tabs and the sense list,
 * then calls RefreshView, which copies the record's bits out of the machine's data memory into the
 * controls. User clicks take the opposite path: the handlers write the bit, sense value or pin
 * level and then call Debug.Refresh. Drawing, enabling and both handlers first ask Selected for
 * the record, so a missing model or an empty tab row leaves them without a record to touch.
 */
#include "simulator/qt/_ExternalInterruptsForm.h"

#include "simulator/_ChipModels.h"

#include "platform/CodePage.h"
#include "simulator/_ExternalInterruptsModel.h"
#include "simulator/qt/MachineModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>
#include <QTabBar>

TExternalInterruptsForm::TExternalInterruptsForm(TDebug& debug, TWindowLayout& block, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug)
{
    setObjectName(QStringLiteral("ExternalInterruptsForm"));
    setWindowTitle(QStringLiteral("External Interrupts"));
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(0, 0, 252, 132);
    resize(Panel->size());
    TabControl = new QWidget(Panel);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setGeometry(4, 4, 244, 124);
    Tabs = new QTabBar(TabControl);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    Tabs->setGeometry(0, 0, 244, 24);
    Tabs->setFocusPolicy(Qt::NoFocus);
    // A tab change only redraws; the controls hold no state of their own for the interrupt being
    // left.
    connect(Tabs, &QTabBar::currentChanged, this, [this] { RefreshView(); });
    auto box = [this](const char* name, const char* caption, int top) {
        auto* b = new QCheckBox(QString::fromLatin1(caption), TabControl);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(8, top, 140, 18);
        b->setFocusPolicy(Qt::NoFocus);
        // clicked comes from the user and not from setChecked, so RefreshView can set the boxes
        // without writing back to the machine.
        connect(b, &QCheckBox::clicked, this, [this, b] { CheckBoxMouseUp(b); });
        return b;
    };
    INTCheckBox = box("INTCheckBox", "Enabled", 32);
    INTFCheckBox = box("INTFCheckBox", "Flag", 52);
    ISCComboBox = new QComboBox(TabControl);
    ISCComboBox->setObjectName(QStringLiteral("ISCComboBox"));
    ISCComboBox->setGeometry(8, 74, 180, 20);
    ISCComboBox->setFocusPolicy(Qt::NoFocus);
    connect(ISCComboBox, &QComboBox::activated, this, [this](int index) { ISCComboBoxChange(index); });
    PinCheckBox = box("PinCheckBox", "Pin", 100);
}

TExternalInterruptsForm::~TExternalInterruptsForm() = default;

void TExternalInterruptsForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    // The pointer form of dynamic_cast gives null for a model of another type, which Selected then
    // reports as -1.
    Model = dynamic_cast<TExternalInterruptsModel*>(&model);
    Pins = models.Find<TPinModel>();
}

int TExternalInterruptsForm::Selected() const
{
    const int i = Tabs->currentIndex();
    // The index is checked against the records as well as the tabs, since the model can be
    // replaced by TakeModel while the old tabs still stand.
    return Model && i >= 0 && static_cast<std::size_t>(i) < Model->Records.size() ? i : -1;
}

void TExternalInterruptsForm::SetupForChip()
{
    Model = FindMachineModel<TExternalInterruptsModel>(Debug.Machine);
    Pins = FindMachineModel<TPinModel>(Debug.Machine);
    {
        // Adding the first tab or removing the current one emits currentChanged, which would run
        // RefreshView on a half-built row; the single call at the end takes its place.
        const QSignalBlocker b(Tabs);
        while (Tabs->count() > 0)
            Tabs->removeTab(0);
        if (Model)
            for (std::size_t n = 0; n < Model->Records.size(); ++n)
                Tabs->addTab(QString::number(n));
    }
    {
        // The sense list of the chip's type; item index = sense value.
        const QSignalBlocker b(ISCComboBox);
        // Items must stay in the order of SenseCaptions: the index is written to the sense bits as
        // it is, so the third item stores 2.
        ISCComboBox->clear();
        if (Model)
            for (const std::string& c : Model->SenseCaptions)
                ISCComboBox->addItem(QString::fromStdString(Cp1251ToUtf8(c)));
    }
    RefreshView();
}

void TExternalInterruptsForm::RefreshView()
{
    // A hidden window skips the work; FormShow calls this again when it opens.
    if (!isVisible())
        return;
    const int i = Selected();
    TabControl->setVisible(i >= 0);
    if (i < 0)
        return;
    const TExternalInterruptRecord& r = Model->Records[static_cast<std::size_t>(i)];
    const std::uint8_t* data = Debug.Machine.Model.SRAM.Data.data();
    INTCheckBox->setChecked(r.Int.Get(data));
    INTFCheckBox->setVisible(r.Flag.Exists());
    INTFCheckBox->setChecked(r.Flag.Get(data));
    const QSignalBlocker b(ISCComboBox);
    // An interrupt without sense bits shows the list's first entry, greyed, as there is nothing to
    // read or choose.
    if (!r.Sense.Exists()) {
        ISCComboBox->setEnabled(false);
        ISCComboBox->setCurrentIndex(0);
    } else {
        ISCComboBox->setEnabled(true);
        ISCComboBox->setCurrentIndex(r.Sense.Get(data));
    }
    PinCheckBox->setChecked(Model->PinLevel(r));
}

void TExternalInterruptsForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    TabControl->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{Tabs, INTCheckBox, INTFCheckBox, PinCheckBox})
        w->setEnabled(enabled);
    // The sense list is left out of the loop above because enabling it also needs a selected
    // record that has sense bits.
    const int i = Selected();
    ISCComboBox->setEnabled(enabled && i >= 0 && Model->Records[static_cast<std::size_t>(i)].Sense.Exists());
}

void TExternalInterruptsForm::CheckBoxMouseUp(QCheckBox* box)
{
    const int i = Selected();
    if (i < 0)
        return;
    const TExternalInterruptRecord& r = Model->Records[static_cast<std::size_t>(i)];
    if (box == PinCheckBox) {
        // The level goes in by the record's pin index through the pin model, while the two bits
        // are set straight in data memory.
        if (Pins)
            Pins->SetPinLevel(r.PinIndex, box->isChecked());
    } else {
        (box == INTCheckBox ? r.Int : r.Flag).Set(Debug.Machine.Model.SRAM.Data.data(), box->isChecked());
    }
    Debug.Refresh();
}

void TExternalInterruptsForm::ISCComboBoxChange(int index)
{
    const int i = Selected();
    if (i < 0)
        return;
    // A negative index, meaning no item, is stored as sense 0.
    Model->Records[static_cast<std::size_t>(i)].Sense.Set(Debug.Machine.Model.SRAM.Data.data(), index < 0 ? 0 : index);
    Debug.Refresh();
}
