/*
 * Lists the chip's pins, one row per pin, with a box for the digital level and a label for the
 * analog value. SetupForChip builds the rows and RefreshView fills them from the pin model, so the
 * rows must be built before a refresh can show anything. A click on a box or a double click on a
 * label sends the new value to the pin model by row index, followed by Debug.Refresh. The label
 * and box vectors run in parallel, with the index in both being the pin's index in the model.
 */
#include "simulator/qt/_PinsForm.h"

#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/ValueEditor.h"
#include "simulator/_PinModel.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

} // namespace

TPinsForm::TPinsForm(TDebug& debug, TPinModel& pins, TWindowLayout& block, IValueEditor& editor, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), Pins(&pins), Editor(editor)
{
    setWindowTitle(QStringLiteral("Pins"));
    ScrollBox = new QScrollArea(this);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area leaves the size of Content alone; SetupForChip sets its height and
    // RefreshView its width.
    ScrollBox->setWidgetResizable(false);
    Content = new QWidget;
    Content->resize(20 * CharHeight + 8 * CharWidth, CharWidth);
    ScrollBox->setWidget(Content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);
    // The pins' captions beside the scroll bar, and a few pins.
    setMinimumSize(Content->width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * ScrollBox->frameWidth(),
        4 * CharHeight + CharWidth + 2 * ScrollBox->frameWidth());
}

TPinsForm::~TPinsForm() = default;

void TPinsForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    // The reference form of dynamic_cast throws std::bad_cast on a model of another type, so Pins
    // does not become null and is used without a check.
    Pins = &dynamic_cast<TPinModel&>(model);
}

void TPinsForm::SetupForChip()
{
    ScrollBox->verticalScrollBar()->setValue(0);
    // The widgets belong to Content, and clearing the vectors alone would leave the old chip's
    // rows on it. They are deleted first, then the pointers dropped.
    for (QLabel* l : AnalogLabels)
        delete l;
    for (QCheckBox* b : LevelBoxes)
        delete b;
    AnalogLabels.clear();
    LevelBoxes.clear();
    const TWComponents& model = Debug.Machine.Model;
    const int count = Pins->Count();
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(Content);
        label->setObjectName(QStringLiteral("AnalogLabel%1").arg(i));
        label->setFont(font());
        label->move(CharWidth, i * CharHeight + CharWidth);
        // QLabel has no signal for a double click, so eventFilter watches for it.
        label->installEventFilter(this);
        label->hide();
        AnalogLabels.push_back(label);
        const TPinRecord& r = model.Pins.Pins[i];
        auto* box = new QCheckBox(ToQt(r.Name + " " + r.SecondName), Content);
        box->setObjectName(QStringLiteral("LevelBox%1").arg(i));
        box->setFocusPolicy(Qt::NoFocus);
        box->setGeometry(CharWidth, label->y(), 20 * CharHeight, CharHeight);
        // The handler keeps the row number by value, which stays right because the rows are
        // rebuilt together with the pin list.
        connect(box, &QCheckBox::clicked, this, [this, i] { LevelBoxMouseUp(i); });
        box->show();
        LevelBoxes.push_back(box);
    }
    Available = count > 0;
    // One spare line is added below the last pin: 20 pins make the content 21 lines high plus the
    // top margin.
    Content->resize(Content->width(), (count + 1) * CharHeight + CharWidth);
}

void TPinsForm::RefreshView()
{
    if (!isVisible())
        return;
    // The model may already have another pin count than the rows built for it; the smaller number
    // keeps the index inside both.
    const int count = std::min<int>(Pins->Count(), static_cast<int>(LevelBoxes.size()));
    int right = 0;
    for (int i = 0; i < count; ++i) {
        const TPinState state = Pins->GetPinState(i);
        QLabel* label = AnalogLabels[static_cast<std::size_t>(i)];
        label->setText(QString::fromStdString(
            TXStr::FormatValue(Radix, false, false, TPinModel::AnalogMax, state.Analog)));
        label->adjustSize();
        label->setVisible(Pins->Entry(i).AnalogShown);
        QCheckBox* box = LevelBoxes[static_cast<std::size_t>(i)];
        // The box starts where its label ends, so the label must have its new text and size by
        // now. A hidden label still takes up its width.
        box->move(label->x() + label->width() + CharWidth, box->y());
        box->setText(ToQt(Pins->Caption(i)));
        box->setChecked(state.Level != 0);
        right = std::max(right, box->x() + box->width());
    }
    // The content widens for long captions but does not narrow again: at width 300 and CharWidth
    // 8, a right edge of 290 keeps 300 and one of 310 gives 318.
    Content->resize(std::max(right + CharWidth, Content->width()), Content->height());
}

void TPinsForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    for (QLabel* l : AnalogLabels)
        l->setEnabled(isEnabled());
    for (QCheckBox* b : LevelBoxes)
        b->setEnabled(isEnabled());
}

void TPinsForm::LevelBoxMouseUp(int i)
{
    if (i < 0 || i >= static_cast<int>(LevelBoxes.size()))
        return;
    // The box has already toggled when clicked arrives, so isChecked is the level wanted.
    Pins->SetPinLevel(i, LevelBoxes[static_cast<std::size_t>(i)]->isChecked());
    Debug.Refresh();
}

void TPinsForm::EditAnalog(int i)
{
    // An index the model does not accept ends here, before it is used on the chip's pin array.
    if (!Pins->Valid(i))
        return;
    TPinState state;
    Pins->GetPin(i, state);
    // The editor starts from the pin's present value, and its limit is the same AnalogMax that
    // RefreshView formats the label with.
    Editor.Value = state.Analog;
    Editor.Radix = Radix;
    Editor.Signed = false;
    Editor.SignLocked = false;
    Editor.Max = TPinModel::AnalogMax;
    Editor.ValueName = "Edit analog value at pin " + Debug.Machine.Model.Pins.Pins[i].Name;
    // A cancelled edit sets nothing.
    if (!Editor.Execute())
        return;
    Pins->SetPinAnalog(i, static_cast<std::int32_t>(Editor.Value));
    Debug.Refresh();
}

bool TPinsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        for (std::size_t i = 0; i < AnalogLabels.size(); ++i)
            if (AnalogLabels[i] == watched) {
                // The label's position in the vector is the pin index. The event is reported as
                // handled, so the label does not get the double click as well.
                EditAnalog(static_cast<int>(i));
                return true;
            }
    return TBaseForm::eventFilter(watched, event);
}
