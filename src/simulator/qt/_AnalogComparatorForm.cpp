/*
 * Links the comparator model's bits and the analog levels of its two input pins to check boxes, a
 * list and two sliders. TakeModel or SetupForChip finds the models, which may be null, so the
 * handlers test them first. User input is written straight into the SRAM image or the pin model,
 * then Debug.Refresh is called. RefreshView goes the other way, from the model to the controls,
 * and must not set off the slider handler.
 */
#include "simulator/qt/_AnalogComparatorForm.h"

#include "simulator/_ChipModels.h"

#include "model/_XStr.h"
#include "simulator/_AnalogComparatorModel.h"
#include "simulator/qt/MachineModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

TAnalogComparatorForm::TAnalogComparatorForm(TDebug& debug, TWindowLayout& block, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug)
{
    setObjectName(QStringLiteral("AnalogComparatorForm"));
    setWindowTitle(QStringLiteral("Analog comparator"));
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(0, 0, 336, 156);
    resize(Panel->size());
    // Makes one check box; the handler gets the box itself, and CheckBoxMouseUp finds the bit from
    // that pointer.
    auto box = [this](const char* name, const char* caption, int left, int top) {
        auto* b = new QCheckBox(QString::fromLatin1(caption), Panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, 184, 18);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QCheckBox::clicked, this, [this, b] { CheckBoxMouseUp(b); });
        return b;
    };
    ACOCheckBox = box("ACOCheckBox", "Comparator output", 8, 6);
    ACDCheckBox = box("ACDCheckBox", "Disabled", 8, 24);
    ACICheckBox = box("ACICheckBox", "Interrupt Flag", 8, 42);
    ACIECheckBox = box("ACIECheckBox", "Interrupt Enable", 8, 60);
    ACICCheckBox = box("ACICCheckBox", "Input Capture Enable", 8, 78);
    ACISLabel = new QLabel(QStringLiteral("Iterrupt mode:"), Panel);
    ACISLabel->setObjectName(QStringLiteral("ACISLabel"));
    ACISLabel->setGeometry(8, 98, 120, 16);
    ACISComboBox = new QComboBox(Panel);
    ACISComboBox->setObjectName(QStringLiteral("ACISComboBox"));
    ACISComboBox->setGeometry(8, 114, 184, 20);
    ACISComboBox->setFocusPolicy(Qt::NoFocus);
    // The order is the encoding: the list index is written to the Acis field as it is and read
    // back as the index, so "On Falling Output Edge" is value 2. Reordering the items would change
    // what is stored.
    ACISComboBox->addItems({QStringLiteral("On Output Toggle"), QStringLiteral("None"),
        QStringLiteral("On Falling Output Edge"), QStringLiteral("On Rising Output Edge")});
    // The activated signal follows a user's choice only, so setting the index during a refresh
    // does not come back here.
    connect(ACISComboBox, &QComboBox::activated, this, [this](int index) {
        if (Model)
            Model->Acis.Set(Debug.Machine.Model.SRAM.Data.data(), index < 0 ? 0 : index);
        Debug.Refresh();
    });
    // Each input's label above its track bar.
    auto bar = [this](const char* name, const char* labelName, int left, QLabel*& label) {
        // The label is handed back through the reference parameter, while the slider is the return
        // value.
        label = new QLabel(Panel);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(left, 6, 64, 16);
        auto* b = new QSlider(Qt::Vertical, Panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left + 20, 26, 24, 122);
        b->setMaximum(TPinModel::AnalogMax);
        b->setFocusPolicy(Qt::NoFocus);
        // Unlike the signals used above, valueChanged also fires when the program sets the value,
        // which is why RefreshView blocks it.
        connect(b, &QSlider::valueChanged, this, [this, b](int v) { TrackBarChange(b, v); });
        return b;
    };
    PositiveTrackBar = bar("PositiveTrackBar", "PositiveLabel", 200, PositiveLabel);
    NegativeTrackBar = bar("NegativeTrackBar", "NegativeLabel", 268, NegativeLabel);
}

TAnalogComparatorForm::~TAnalogComparatorForm() = default;

void TAnalogComparatorForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    // A model of another type gives null here, and the window then ignores refreshes and edits.
    Model = dynamic_cast<TAnalogComparatorModel*>(&model);
    Pins = models.Find<TPinModel>();
}

void TAnalogComparatorForm::SetupForChip()
{
    // Looks both models up again in the machine, replacing whatever TakeModel stored.
    Model = FindMachineModel<TAnalogComparatorModel>(Debug.Machine);
    Pins = FindMachineModel<TPinModel>(Debug.Machine);
    // The window's Available is never set: its menu item does not depend
    // on it.
    if (!Model || !Model->Available) {
        SetShowed(false);
        Available = false;
        return;
    }
    // Hides the capture box on a chip whose comparator lacks this bit.
    ACICCheckBox->setVisible(Model->Acic.Exists());
    PositiveTrackBar->setMaximum(TPinModel::AnalogMax);
    NegativeTrackBar->setMaximum(TPinModel::AnalogMax);
}

void TAnalogComparatorForm::RefreshView()
{
    if (!isVisible() || !Model || !Model->Available)
        return;
    TAnalogComparatorModel& ac = *Model;
    // Has to come before ACO is read below, or the box would show the result for earlier input
    // levels.
    ac.CompareInputs();
    const std::uint8_t* data = Debug.Machine.Model.SRAM.Data.data();
    ACOCheckBox->setChecked(ac.Aco.Get(data));
    {
        const QSignalBlocker b(ACISComboBox);
        ACISComboBox->setCurrentIndex(ac.Acis.Get(data));
    }
    ACDCheckBox->setChecked(ac.Acd.Get(data));
    ACICheckBox->setChecked(ac.Aci.Get(data));
    ACIECheckBox->setChecked(ac.Acie.Get(data));
    ACICCheckBox->setChecked(ac.Acic.Get(data));
    {
        // Without the blockers setValue would run TrackBarChange, which writes the level to the
        // pin and calls Debug.Refresh from within this refresh. They end with the block, so the
        // user's next drag is heard again.
        const QSignalBlocker b1(PositiveTrackBar), b2(NegativeTrackBar);
        PositiveTrackBar->setValue(ac.Positive());
        NegativeTrackBar->setValue(ac.Negative());
    }
    // Puts the sign in front of the level, formatted in the window's radix with AnalogMax as the
    // largest value.
    auto text = [this](const char* head, std::int32_t v) {
        return QString::fromStdString(head + TXStr::FormatValue(Radix, false, false, TPinModel::AnalogMax, v));
    };
    PositiveLabel->setText(text("(+) ", ac.Positive()));
    NegativeLabel->setText(text("(-) ", ac.Negative()));
}

void TAnalogComparatorForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{ACOCheckBox, ACISLabel, ACISComboBox, ACDCheckBox,
             ACICheckBox, ACIECheckBox, ACICCheckBox, PositiveLabel, PositiveTrackBar, NegativeLabel,
             NegativeTrackBar})
        w->setEnabled(enabled);
}

void TAnalogComparatorForm::CheckBoxMouseUp(QCheckBox* box)
{
    if (!Model)
        return;
    TAnalogComparatorModel& ac = *Model;
    // The last branch takes any box not named before it, so a new check box needs its own case or
    // it would write Acic.
    const TIOBitRef& bit = box == ACOCheckBox ? ac.Aco
        : box == ACDCheckBox                  ? ac.Acd
        : box == ACICheckBox                  ? ac.Aci
        : box == ACIECheckBox                 ? ac.Acie
                                              : ac.Acic;
    // Writes the box's new state into the SRAM image, the same bytes RefreshView reads.
    bit.Set(Debug.Machine.Model.SRAM.Data.data(), box->isChecked());
    Debug.Refresh();
}

void TAnalogComparatorForm::TrackBarChange(QSlider* bar, int position)
{
    if (!Model || !Pins)
        return;
    // Sets the level of the pin the model names for this side; the refresh that follows compares
    // the inputs again if the window is visible.
    Pins->SetPinAnalog(bar == PositiveTrackBar ? Model->PositivePin : Model->NegativePin, position);
    Debug.Refresh();
}
