/*
 * Shows and edits the interrupt controller's enable and flag bits, one row of two check boxes per
 * interrupt. SetupForChip rebuilds the rows and sizes the window to hold them, RefreshView copies
 * the controller's bits into the boxes, and a click writes them back and refreshes the debugger.
 * Rows and entries are offset by one throughout, because entry 0 is the reset and has no row.
 */
#include "simulator/qt/_AllInterruptsForm.h"

#include "platform/CodePage.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>

namespace {

constexpr int RowPitch = 16;

} // namespace

TAllInterruptsForm::TAllInterruptsForm(TDebug& debug, TWindowLayout& block, QWidget* parent)
    : TBaseForm(block, parent), Debug(debug)
{
    SizeFollowsChip = true;
    setWindowTitle(QStringLiteral("Interrupt Flags"));
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(rect());
    CaptionLabel = new QLabel(QStringLiteral("Enable, Flag"), Panel);
    CaptionLabel->move(8, 8);
    ICheckBox = new QCheckBox(QStringLiteral("I (SREG)"), Panel);
    ICheckBox->setFocusPolicy(Qt::NoFocus);
    ICheckBox->adjustSize();
    ICheckBox->move(Panel->width() - ICheckBox->width() - 8, 6);
    // The clicked signal comes from the user only, not from setChecked, so RefreshView can set the
    // boxes without writing back to the controller.
    connect(ICheckBox, &QCheckBox::clicked, this, [this] { ICheckBoxMouseUp(); });
}

TAllInterruptsForm::~TAllInterruptsForm() = default;

void TAllInterruptsForm::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    Panel->setGeometry(rect());
    ICheckBox->move(Panel->width() - ICheckBox->width() - 8, 6);
    // Flag boxes start at x = 24 and keep 2 pixels free on the right, hence 26; a very narrow
    // panel still leaves them 20 pixels.
    for (QCheckBox* box : FlagBoxes)
        box->resize(std::max(Panel->contentsRect().width() - 26, 20), box->height());
}

void TAllInterruptsForm::SetupForChip()
{
    BuildRows();
    // The count includes the reset entry, so a count of 1 means there is no interrupt to show.
    Available = Debug.Machine.Interrupts.Count() > 1;
    // The panel's client height becomes (count + 3) x 16, count with the
    // reset entry.
    const int count = Debug.Machine.Interrupts.Count();
    // A hidden window hears of a resize only when shown: the panel is
    // brought to the window's size first, which a layout block may have
    // changed since.
    Panel->setGeometry(rect());
    const int clientHeight = Panel->contentsRect().height();
    // Adds the missing client height to the window's height, so the frame's border is kept. With
    // count 20, height 300 and client height 298: 300 + 23 * 16 - 298 = 370, which leaves a client
    // height of 368. The last row, entry 19, ends at 16 * 19 + 32 + 16 = 352.
    const int wanted = height() + (count + 3) * RowPitch - clientHeight;
    // Every flag's row, and its name beside the I box.
    setMinimumSize(ICheckBox->width() + 12 * RowPitch, wanted);
    resize(width(), wanted);
    SizedForChip();
}

void TAllInterruptsForm::BuildRows()
{
    // Deleting a box also takes it off the panel and drops its connections; the vectors are
    // cleared afterwards so that no dangling pointer stays.
    for (QCheckBox* box : EnableBoxes)
        delete box;
    for (QCheckBox* box : FlagBoxes)
        delete box;
    EnableBoxes.clear();
    FlagBoxes.clear();
    const TInterruptController& ic = Debug.Machine.Interrupts;
    const auto& table = Debug.Machine.Model.Interrupts;
    for (std::int32_t i = 1; i < ic.Count(); ++i) {
        const int top = RowPitch * i + 32;
        auto* enable = new QCheckBox(Panel);
        enable->setObjectName(QStringLiteral("Enable%1").arg(i));
        enable->setGeometry(8, top, 16, 16);
        enable->setFocusPolicy(Qt::NoFocus);
        // An entry beyond the chip's name table still gets its row, with an empty caption.
        const std::string name = i < table.GetCount() ? table[i].Name : std::string();
        auto* flag = new QCheckBox(QString::fromStdString(Cp1251ToUtf8(name)), Panel);
        flag->setObjectName(QStringLiteral("Flag%1").arg(i));
        flag->setGeometry(24, top, std::max(Panel->contentsRect().width() - 26, 20), 16);
        flag->setFocusPolicy(Qt::NoFocus);
        for (QCheckBox* box : {enable, flag}) {
            connect(box, &QCheckBox::clicked, this, [this, i] { RowMouseUp(i); });
            // A child added to a panel that is already visible stays hidden until it is shown
            // explicitly.
            box->show();
        }
        EnableBoxes.push_back(enable);
        FlagBoxes.push_back(flag);
    }
}

void TAllInterruptsForm::RefreshView()
{
    if (!isVisible())
        return;
    const TInterruptController& ic = Debug.Machine.Interrupts;
    for (std::size_t r = 0; r < EnableBoxes.size(); ++r) {
        const auto entry = static_cast<std::int32_t>(r + 1);
        EnableBoxes[r]->setChecked(ic.Enabled(entry));
        FlagBoxes[r]->setChecked(ic.Flag(entry));
    }
    ICheckBox->setChecked(ic.InterruptsEnabled());
}

void TAllInterruptsForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    for (QCheckBox* box : EnableBoxes)
        box->setEnabled(enabled);
    for (QCheckBox* box : FlagBoxes)
        box->setEnabled(enabled);
    CaptionLabel->setEnabled(enabled);
    ICheckBox->setEnabled(enabled);
}

void TAllInterruptsForm::RowMouseUp(int entry)
{
    // Entry 0 would wrap round to a huge index and be turned away by the check below, like an
    // entry past the last row.
    const auto r = static_cast<std::size_t>(entry - 1);
    if (r >= EnableBoxes.size())
        return;
    TInterruptController& ic = Debug.Machine.Interrupts;
    // A click on either box writes both bits of the row, the other one with the state its box
    // shows.
    ic.SetEnabled(entry, EnableBoxes[r]->isChecked());
    ic.SetFlag(entry, FlagBoxes[r]->isChecked());
    Debug.Refresh();
}

void TAllInterruptsForm::ICheckBoxMouseUp()
{
    Debug.Machine.Interrupts.SetInterruptsEnabled(ICheckBox->isChecked());
    Debug.Refresh();
}
