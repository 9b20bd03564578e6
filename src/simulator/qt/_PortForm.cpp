/*
 * Builds a window over a port model: the widgets for three registers and eight bits are made once
 * and stay hidden until SetupForChip shows the rows and boxes the current chip has. RefreshView
 * carries data from the model to the widgets; the click, menu and double-click handlers carry
 * changes the other way and then call Debug.Refresh. The register arrays share one index, the
 * TRegister value. Available, set by SetupForChip, gates RefreshView and ShowAtStart, and Radix
 * must stay within 0 to 3 because it indexes RadixItems.
 */
#include "simulator/qt/_PortForm.h"

#include "model/_XStr.h"
#include "platform/ValueEditor.h"
#include "simulator/_PinModel.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>

namespace {

// Indexed by TRegister, as are the widget arrays, so the order here must match the enumerators.
// PromptPrefixes also forms the object names and the value name shown in the editor.
const char* const RegisterCaptions[3] = {"Port:", "DDR:", "Pin:"};
const char* const PromptPrefixes[3] = {"Port", "DDR", "Pin"};

} // namespace

int TPortForm::S(int x) const { return ScaleByPixelsPerInch(x, logicalDpiX()); }

TPortForm::TPortForm(TDebug& debug, TPortModel& port, TWindowLayout& block, IValueEditor& editor, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), Port(&port), Editor(editor)
{
    SizeFollowsChip = true;
    const QString letter(QLatin1Char(port.Letter));
    setWindowTitle(QStringLiteral("Port ") + letter);
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    const int box = S(17);
    for (int r = 0; r < 3; ++r) {
        auto* panel = new QFrame(Panel);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setGeometry(S(4), 0, S(48) + 8 * box + S(40), S(4) + box + S(4));
        auto* label = new QLabel(QString::fromLatin1(RegisterCaptions[r]), panel);
        label->move(S(6), S(4) + (box - label->sizeHint().height()) / 2);
        auto* text = new QLabel(panel);
        text->setObjectName(QStringLiteral("%1StaticText").arg(QString::fromLatin1(PromptPrefixes[r])));
        text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        text->move(S(48) + 8 * box, S(4) + (box - text->sizeHint().height()) / 2);
        // QLabel has no double-click signal, so the form watches the label's events and handles
        // them in eventFilter.
        text->installEventFilter(this);
        for (int b = 0; b < 8; ++b) {
            auto* check = new QCheckBox(panel);
            check->setObjectName(QStringLiteral("%1Box%2").arg(QString::fromLatin1(PromptPrefixes[r])).arg(b));
            check->setFocusPolicy(Qt::NoFocus);
            // Bit 7 goes leftmost: b = 7 gives S(48), b = 0 gives S(48) + 7 * box.
            check->setGeometry(S(48) + (7 - b) * box, S(4), box, box);
            check->hide();
            const auto reg = static_cast<TPortModel::TRegister>(r);
            // setChecked does not emit clicked, so RefreshView can set the boxes without writing
            // back to the model.
            connect(check, &QCheckBox::clicked, this, [this, reg, b] { BoxMouseUp(reg, b); });
            Boxes[static_cast<std::size_t>(r)][static_cast<std::size_t>(b)] = check;
        }
        panel->hide();
        RegisterPanels[static_cast<std::size_t>(r)] = panel;
        RegisterLabels[static_cast<std::size_t>(r)] = label;
        StaticTexts[static_cast<std::size_t>(r)] = text;
    }
    for (int b = 0; b < 8; ++b) {
        auto* label = new QLabel(QString::number(b), Panel);
        label->move(S(4) + S(52) + (7 - b) * box, S(3));
        BitLabels[static_cast<std::size_t>(b)] = label;
    }

    // The pop-up menu: the "Code" sub-menu with the radix items, then
    // Close.
    PopupMenu = new QMenu(this);
    CodeMenu = PopupMenu->addMenu(QStringLiteral("Code"));
    // The group is exclusive by default, so checking one radix unchecks the others, wherever
    // setChecked is called.
    auto* radixes = new QActionGroup(this);
    const char* const names[] = {"Binary", "Octal", "Decimal", "Hexdecimal"};
    for (int tag = 0; tag < 4; ++tag) {
        QAction* a = CodeMenu->addAction(QString::fromLatin1(names[tag]));
        a->setCheckable(true);
        radixes->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { SetRadix(static_cast<std::uint8_t>(tag)); });
        RadixItems[static_cast<std::size_t>(tag)] = a;
    }
    PopupMenu->addSeparator();
    CloseItem = PopupMenu->addAction(QStringLiteral("Close"));
    connect(CloseItem, &QAction::triggered, this, [this] { close(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupMenu->popup(mapToGlobal(p)); });
    RadixItems[Radix]->setChecked(true);
    resize(S(4) * 2 + S(48) + 8 * box + S(40), S(18) + S(4));
    Panel->setGeometry(rect());
}

TPortForm::~TPortForm() = default;

void TPortForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    // The reference cast throws std::bad_cast for a model of another type. The signal handlers
    // reach the port through this member, so they follow the new model without being reconnected.
    Port = &dynamic_cast<TPortModel&>(model);
}

void TPortForm::SetupForChip()
{
    // Hidden first, since the previous chip may have had rows or bits the new one lacks.
    for (auto& row : Boxes)
        for (QCheckBox* b : row)
            b->hide();
    for (QFrame* p : RegisterPanels)
        p->hide();
    Available = Port->Available;
    if (!Available) {
        SetShowed(false);
        return;
    }
    // Rows are stacked without gaps below the bit digits: with PORT and PIN but no DDR, PIN takes
    // the place right under PORT. A negative Number marks a register the chip lacks.
    int y = S(18);
    for (int r = 0; r < 3; ++r) {
        const auto reg = static_cast<TPortModel::TRegister>(r);
        if (Port->Number(reg) < 0)
            continue;
        QFrame* panel = RegisterPanels[static_cast<std::size_t>(r)];
        panel->move(panel->x(), y);
        panel->show();
        y += panel->height();
        for (int b = 0; b < 8; ++b)
            Boxes[static_cast<std::size_t>(r)][static_cast<std::size_t>(b)]->setVisible(Port->BitIndex(reg, b) >= 0);
    }
    // The window as high as the rows it shows.
    resize(width(), y + S(4));
    Panel->setGeometry(rect());
    RadixItems[Radix]->setChecked(true);
    SizedForChip();
}

void TPortForm::RefreshView()
{
    if (!Available || !isVisible())
        return;
    Port->TakeNextCycle();
    int width = 0;
    for (int r = 0; r < 3; ++r) {
        const auto reg = static_cast<TPortModel::TRegister>(r);
        if (Port->Number(reg) < 0)
            continue;
        QLabel* text = StaticTexts[static_cast<std::size_t>(r)];
        text->setText(QString::fromStdString(TXStr::FormatValue(Radix, false, false, 255, Port->Value(reg))));
        text->adjustSize();
        for (int b = 0; b < 8; ++b)
            Boxes[static_cast<std::size_t>(r)][static_cast<std::size_t>(b)]->setChecked(Port->BitValue(reg, b));
        // Only rows the chip has count towards the width, measured after adjustSize, since a
        // binary number needs more room than a hexadecimal one.
        width = std::max(width, text->x() + text->width() + CharWidth / 2);
    }
    // Every row as wide as the widest number needs; the window fits them.
    for (QFrame* p : RegisterPanels)
        p->resize(width, p->height());
    // The first panel's x serves as the margin on both sides, even when its own row is hidden.
    const int windowWidth = 2 * RegisterPanels[0]->x() + width;
    if (this->width() != windowWidth) {
        resize(windowWidth, height());
        Panel->setGeometry(rect());
    }
}

void TPortForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    Panel->setEnabled(isEnabled());
}

void TPortForm::ShowAtStart()
{
    if (Showed() && Available)
        ShowForm();
}

// Runs after Qt has toggled the box, so isChecked is the new state. A PIN tick goes to the pin
// model and sets nothing when there is none.
void TPortForm::BoxMouseUp(TPortModel::TRegister r, int b)
{
    const bool checked = Boxes[r][static_cast<std::size_t>(b)]->isChecked();
    if (r == TPortModel::Pin) {
        if (Port->Pins)
            Port->Pins->SetPinLevel(Port->PinIndex(b), checked);
    } else {
        Port->SetBit(r, b, checked);
    }
    Debug.Refresh();
}

void TPortForm::EditRegister(TPortModel::TRegister r)
{
    // Negative means there is no value to edit, so the editor does not open.
    const std::int32_t value = Port->Value(r);
    if (value < 0)
        return;
    Editor.Value = value;
    Editor.Radix = Radix;
    Editor.Signed = false;
    Editor.SignLocked = true;
    Editor.Max = 255;
    Editor.ValueName = std::string(PromptPrefixes[r]) + Port->Letter;
    // Cancelled, or a negative value: nothing is written.
    if (!Editor.Execute() || Editor.Value < 0)
        return;
    // The radix chosen in the editor becomes the window's, but only after an accepted edit; a code
    // above 3 becomes 3 to stay inside the four RadixItems.
    Radix = Editor.Radix > 3 ? 3 : Editor.Radix;
    RadixItems[Radix]->setChecked(true);
    Port->SetValue(r, static_cast<std::int32_t>(Editor.Value));
    Debug.Refresh();
}

void TPortForm::SetRadix(std::uint8_t radix)
{
    Radix = radix > 3 ? 3 : radix;
    RadixItems[Radix]->setChecked(true);
    Debug.Refresh();
}

bool TPortForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        for (int r = 0; r < 3; ++r)
            if (StaticTexts[static_cast<std::size_t>(r)] == watched) {
                EditRegister(static_cast<TPortModel::TRegister>(r));
                return true;
            }
    return TBaseForm::eventFilter(watched, event);
}
