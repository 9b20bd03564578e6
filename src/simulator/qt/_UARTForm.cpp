/*
 * Shows one UART of the chip as bit boxes and a value table, and acts as a terminal at the other
 * end of its line. SetNumber says which UART a window stands for, and SetupForChip looks up that
 * model and binds the table rows to it, so the number has to be set first. Clicks write to the
 * model and call Debug.Refresh, while RefreshView copies the state back. The terminal works apart
 * from that: SendClick hands bytes to the model, and a timer running while the window is visible
 * polls for bytes the chip has transmitted.
 */
#include "simulator/qt/_UARTForm.h"

#include "chip/_Periphery.h"
#include "platform/CodePage.h"
#include "platform/UserServices.h"
#include "simulator/_UARTModel.h"
#include "simulator/qt/_WTable.h"

#include <QCheckBox>
#include <QFrame>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int PanelWidth = 300;
constexpr int PageHeight = 172;
constexpr int BoxPitch = 20;
// Room for the tabs, two rows of boxes below them and a margin: 172 + 40 + 12 = 224. The table
// starts one pixel lower.
constexpr int PanelHeight = PageHeight + 2 * BoxPitch + 12;

// The text view of received bytes: printable characters as they are, a
// line feed as a new line, a carriage return dropped, other control bytes
// as a dot.
std::string AsText(const std::deque<std::uint8_t>& bytes)
{
    std::string s;
    for (const std::uint8_t b : bytes) {
        if (b == '\r')
            continue;
        // The byte is unsigned, so values from 0x80 up pass the test and are kept as code page
        // 1251 letters. For example, 48 0D 0A 07 becomes H, a new line and a dot.
        s += b == '\n' || (b >= 0x20 && b != 0x7F) ? static_cast<char>(b) : '.';
    }
    // The conversion comes last, because the tests above work on single bytes and a letter may
    // take several in UTF-8.
    return Cp1251ToUtf8(s);
}

std::string AsHex(const std::deque<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // Each byte needs two digits and a blank, so this is one more than the final length and the
    // string does not grow in the loop.
    s.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        // The high half comes first: 0x4F gives 4 and then F.
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Hexadecimal bytes separated by blanks ("48 65 6c"); false at the first
// token that is not one or two hexadecimal digits, which bad receives.
bool ParseHex(const std::string& text, std::string& bytes, std::string& bad)
{
    // Each pass skips separators, finds the end of one token and converts it. A comma separates as
    // well as a blank or a tab. Bytes converted before a bad token stay in the output, so a caller
    // must not use them after a false result.
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',')
            ++j;
        // Only separators were left, so the text ends here. Empty text takes this way too or never
        // enters the loop, and gives true with no bytes.
        if (j == i)
            break;
        const std::string token = text.substr(i, j - i);
        unsigned value = 0;
        // The length is checked apart from the digits, so 0x1 fails with its three characters. A
        // long token may overflow value, but it has already been refused by then.
        bool ok = token.size() <= 2;
        for (const char c : token) {
            const int d = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'         ? c - 'a' + 10
                : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                               : -1;
            ok = ok && d >= 0;
            // For 6c this computes 6 * 16 + 12 = 108. A wrong character counts as 0, which does
            // not matter because ok is already false.
            value = value * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
        }
        if (!ok) {
            bad = token;
            return false;
        }
        bytes += static_cast<char>(value);
        i = j;
    }
    return true;
}

} // namespace

// Number and the final caption are not known yet; the derived constructors supply them through
// SetNumber. Uart is found later, so the handlers connected here have to cope with having no
// model.
TUARTForm::TUARTForm(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
    QWidget* parent)
    : TBaseForm(block, parent), Debug(debug), UI(ui)
{
    SizeFollowsChip = true;
    setObjectName(QStringLiteral("UARTForm"));
    setWindowTitle(QStringLiteral("UART"));
    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(0, 0, PanelWidth, PanelHeight);
    PageControl = new QTabWidget(Panel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(4, 4, PanelWidth - 8, PageHeight);
    // The pages get their parent from addTab, after which PageControl owns them.
    ReceiverPage = new QWidget;
    TransmitterPage = new QWidget;
    TerminalPage = new QWidget;
    PageControl->addTab(ReceiverPage, QStringLiteral("Reseiver"));
    PageControl->addTab(TransmitterPage, QStringLiteral("Tramsmitter"));
    PageControl->addTab(TerminalPage, QStringLiteral("&Terminal"));

    // The second argument is the row on the page. A box made here is recognised later by its
    // pointer, so a new one that stands for a bit also needs an entry in SlotOf and in
    // RefreshView.
    RXENCheckBox = AddBox(ReceiverPage, 0, "RXENCheckBox", "Enable");
    RXCIECheckBox = AddBox(ReceiverPage, 1, "RXCIECheckBox", "Complete Interrupt Enable");
    RXCCheckBox = AddBox(ReceiverPage, 2, "RXCCheckBox", "Complete");
    FECheckBox = AddBox(ReceiverPage, 3, "FECheckBox", "Framing Error");
    ORCheckBox = AddBox(ReceiverPage, 4, "ORCheckBox", "Over Run");
    RXB8CheckBox = AddBox(ReceiverPage, 5, "RXB8CheckBox", "Data Bit 8");
    RXDCheckBox = AddBox(ReceiverPage, 6, "RXDCheckBox", "RXD");
    TXENCheckBox = AddBox(TransmitterPage, 0, "TXENCheckBox", "Enable");
    TXCIECheckBox = AddBox(TransmitterPage, 1, "TXCIECheckBox", "Complete Interrupt Enable");
    TXCCheckBox = AddBox(TransmitterPage, 2, "TXCCheckBox", "Complete");
    UDRIECheckBox = AddBox(TransmitterPage, 3, "UDRIECheckBox", "DR Empty Interrupt Enable");
    UDRECheckBox = AddBox(TransmitterPage, 4, "UDRECheckBox", "Data Register Empty");
    TXB8CheckBox = AddBox(TransmitterPage, 5, "TXB8CheckBox", "Data Bit 8");
    TXDCheckBox = AddBox(TransmitterPage, 6, "TXDCheckBox", "TXD");
    CHR9CheckBox = AddBox(Panel, 0, "CHR9CheckBox", "9 Bit Characters");
    // AddBox places boxes in page rows, so these two are made in row 0 and then moved below the
    // tabs, where they stay visible whichever page is chosen.
    CHR9CheckBox->move(8, PageHeight + 8);
    U2XCheckBox = AddBox(Panel, 0, "U2XCheckBox", "Double Speed");
    U2XCheckBox->move(8, PageHeight + 8 + BoxPitch);

    SendEdit = new QLineEdit(TerminalPage);
    SendEdit->setObjectName(QStringLiteral("SendEdit"));
    SendEdit->setGeometry(4, 4, 140, 22);
    HexCheckBox = new QCheckBox(QStringLiteral("Hex"), TerminalPage);
    HexCheckBox->setObjectName(QStringLiteral("HexCheckBox"));
    HexCheckBox->setGeometry(148, 4, 48, 22);
    SendButton = new QPushButton(QStringLiteral("Send"), TerminalPage);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->setGeometry(196, 4, 44, 22);
    ReceivedText = new QPlainTextEdit(TerminalPage);
    ReceivedText->setObjectName(QStringLiteral("ReceivedText"));
    ReceivedText->setReadOnly(true);
    ReceivedText->setGeometry(4, 30, 280, 48);
    ReceivedHex = new QPlainTextEdit(TerminalPage);
    ReceivedHex->setObjectName(QStringLiteral("ReceivedHex"));
    ReceivedHex->setReadOnly(true);
    ReceivedHex->setGeometry(4, 82, 280, 50);
    for (QPlainTextEdit* view : {ReceivedText, ReceivedHex}) {
        // Text can be selected and copied with mouse and keyboard, though the views do not accept
        // typing.
        view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont font("Courier New");
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(12);
        view->setFont(font);
    }
    ClearButton = new QPushButton(QStringLiteral("Clear"), TerminalPage);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    ClearButton->setGeometry(242, 4, 44, 22);
    connect(SendButton, &QPushButton::clicked, this, [this] { SendClick(); });
    // Return in the send line does the same as the button.
    connect(SendEdit, &QLineEdit::returnPressed, this, [this] { SendClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] {
        if (Uart)
            Uart->ClearSent();
        ShowReceived();
    });
    // The send line takes the keys when its page is chosen.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TerminalPage)
            SendEdit->setFocus();
    });
    // The chip may transmit during a run without any refresh of this window, so the terminal looks
    // for new bytes ten times a second. The timer is only set up here; FormShow starts it and
    // hideEvent stops it.
    Follow.setInterval(100);
    connect(&Follow, &QTimer::timeout, this, [this] { ShowReceived(); });

    Table = std::make_unique<TWTable>(*this, &debug.Machine.Model.SRAM, editor, ui, [this] { Debug.Refresh(); });
    Table->AutoWidth = true;
    Table->AutoHeight = true;
    Table->MinWidth = Panel->width();
    Table->SetPosition(0, PanelHeight + 1);
    Table->Arrange();
}

// Defined here because the header need not know the complete TWTable, which the unique_ptr has to
// delete.
TUARTForm::~TUARTForm() = default;

void TUARTForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    // A model of another type leaves Uart null. SetupForChip searches the machine's peripherals
    // again in any case, and its result replaces this one.
    Uart = dynamic_cast<TUARTModel*>(&model);
}

// Called from the derived constructors. SetupForChip compares this number with that of each UART
// model, and the object name becomes the caption with Form added, such as UART0Form.
void TUARTForm::SetNumber(std::int32_t number, const QString& caption)
{
    Number = number;
    Suffix = std::to_string(number);
    setObjectName(caption + QStringLiteral("Form"));
    setWindowTitle(caption);
}

QCheckBox* TUARTForm::AddBox(QWidget* page, int row, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), page);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(8, 4 + row * BoxPitch, PanelWidth - 32, 18);
    box->setFocusPolicy(Qt::NoFocus);
    // One handler serves all the boxes and tells them apart by pointer. The comparison is made at
    // the time of the click, when the members have long been assigned. As clicked is not emitted
    // by setChecked, RefreshView does not trigger it.
    connect(box, &QCheckBox::clicked, this, [this, box] {
        if (!Uart || !Uart->Description)
            return;
        // The two line boxes are not register bits. RXD sets the level of the input pin, provided
        // there is a pin model, and TXD goes to the transmitter's own level.
        if (box == RXDCheckBox) {
            if (Uart->Pins)
                Uart->Pins->SetPinLevel(Uart->RXDPin, box->isChecked());
        } else if (box == TXDCheckBox) {
            Uart->SetTXDLevel(box->isChecked());
        } else {
            Uart->SetBit(SlotOf(box), box->isChecked());
        }
        Debug.Refresh();
    });
    return box;
}

// Finds the description's slot for a box. The list is built on each call because the slots belong
// to the current chip. Uart and its Description must not be null, which the click handler checks
// first.
std::int32_t TUARTForm::SlotOf(const QCheckBox* box) const
{
    const TCustomUART& d = *Uart->Description;
    const std::pair<const QCheckBox*, std::int32_t> bitSlots[] = {
        {RXENCheckBox, d.RXEN},
        {RXCIECheckBox, d.RXCIE},
        {RXCCheckBox, d.RXC},
        {FECheckBox, d.FE},
        {ORCheckBox, d.OR},
        {RXB8CheckBox, d.RXB8},
        {TXENCheckBox, d.TXEN},
        {TXCIECheckBox, d.TXCIE},
        {TXCCheckBox, d.TXC},
        {UDRIECheckBox, d.UDRIE},
        {UDRECheckBox, d.UDRE},
        {TXB8CheckBox, d.TXB8},
        {CHR9CheckBox, d.CHR9},
        {U2XCheckBox, d.U2X},
    };
    for (const auto& [b, slot] : bitSlots)
        if (b == box)
            return slot;
    // Reached only for a box without a bit of its own, such as RXD or TXD, which the click handler
    // deals with before calling this.
    return -1;
}

// Runs for each chip: finds the model, decides whether the window is usable and builds the table
// anew. No row from the previous chip may remain, since its callbacks hold a pointer to the old
// model.
void TUARTForm::SetupForChip()
{
    Uart = nullptr;
    for (TPeripheralModel* p : Debug.Machine.Peripherals())
        if (auto* u = dynamic_cast<TUARTModel*>(p); u && u->Number == Number)
            Uart = u;
    // Once this is true, Uart and its Description are both set. RefreshView and others rely on
    // that and test Available alone.
    Available = Uart && Uart->Available && Uart->Description;
    // The largest 64-bit number serves as a count that no real total reaches, so the next
    // ShowReceived redraws the views even if the new model has sent nothing.
    ShownCount = ~std::uint64_t{0};
    Table->SetDataSpace(&Debug.Machine.Model.SRAM);
    Table->Clear();
    if (!Available) {
        SetShowed(false);
        Table->Arrange();
        return;
    }
    const TCustomUART& d = *Uart->Description;
    U2XCheckBox->setVisible(d.U2X >= 0);
    // The callbacks take a copy of the pointer, so each row stays tied to the model it was built
    // for and does not follow later changes of Uart.
    TUARTModel* u = Uart;
    // Adds a row for a member of the model, given as a pointer to member. The table works with
    // 64-bit numbers, so the setter converts back to the member's own type, which differs from
    // field to field.
    auto field = [this, u](const char* name, auto member, std::int64_t range, bool suppressZeros) {
        Table->AddRowEx(name, Radix, suppressZeros, true, false, range,
            [u, member] { return static_cast<std::int64_t>(u->*member); },
            [u, member](std::int64_t v) {
                u->*member = static_cast<std::remove_reference_t<decltype(u->*member)>>(v);
            });
    };
    const std::int64_t ubrr = Uart->GetUBRR() & 0xFF;
    if (!Debug.Machine.Model.MonitorMode) {
        // The order of these rows counts: the receiver prescaler gets index 3 and the transmitter
        // prescaler index 6, and RefreshView addresses them by those numbers. A row inserted
        // before them would shift both.
        field("Receiver register", &TUARTModel::ReceiveShift, 2047, false);
        field("Receiving bit", &TUARTModel::ReceivedBits, 10, true);
        field("Receiver Times", &TUARTModel::SampleCount, 15, false);
        field("Receiver prescaler", &TUARTModel::ReceivePrescaler, ubrr + 1, false);
        field("Transmitter register", &TUARTModel::TransmitShift, 2047, false);
        field("Transmitting bit", &TUARTModel::TransmittedBits, 10, true);
        field("Transmitter prescaler", &TUARTModel::TransmitPrescaler, (ubrr + 1) * 16, false);
    }
    Table->AddRow(Uart->DataAddress, "Data Register", false, false, false, 255, Radix, 1);
    // The value goes through GetUBRR and SetUBRR because it may be spread over more than one
    // register. With the upper bits present it is 12 bits wide, up to 4095; otherwise it ends at
    // 255.
    Table->AddRowEx("Baud Rate Register", Radix, false, true, false, d.UBRR8 >= 0 ? 4095 : 255,
        [u] { return static_cast<std::int64_t>(u->GetUBRR()); },
        [u](std::int64_t v) { u->SetUBRR(static_cast<std::int32_t>(v)); });
    Table->Arrange();
    SizedForChip();
}

void TUARTForm::ResetView()
{
    if (Available)
        Table->SetHighlight(-1);
}

void TUARTForm::RefreshView()
{
    // A hidden window is skipped; FormShow catches up when it opens.
    if (!isVisible() || !Available)
        return;
    const TCustomUART& d = *Uart->Description;
    const std::pair<QCheckBox*, std::int32_t> bits[] = {
        {RXCCheckBox, d.RXC},
        {TXCCheckBox, d.TXC},
        {UDRECheckBox, d.UDRE},
        {FECheckBox, d.FE},
        {ORCheckBox, d.OR},
        {RXCIECheckBox, d.RXCIE},
        {TXCIECheckBox, d.TXCIE},
        {UDRIECheckBox, d.UDRIE},
        {RXENCheckBox, d.RXEN},
        {TXENCheckBox, d.TXEN},
        {CHR9CheckBox, d.CHR9},
        {RXB8CheckBox, d.RXB8},
        {TXB8CheckBox, d.TXB8},
    };
    for (const auto& [box, slot] : bits)
        box->setChecked(Uart->Bit(slot));
    RXDCheckBox->setChecked(Uart->RXDPinLevel() != 0);
    // TXD is taken from the lowest bit of the transmit shift register, while RXD above is read as
    // the level of the pin.
    TXDCheckBox->setChecked((Uart->TransmitShift & 1u) != 0);
    // The box is hidden on chips without this bit, so there is nothing to read for it.
    if (d.U2X >= 0)
        U2XCheckBox->setChecked(Uart->Bit(d.U2X));
    const std::int32_t ubrr = Uart->GetUBRR() & 0xFF;
    Table->SetRange(3, ubrr + 1);
    Table->SetRange(6, (ubrr + 1) * 16);
    Table->PaintBox->update();
    ShowReceived();
}

// Fills both terminal views with the bytes the chip has sent, which are the ones received at this
// end. It is called by the timer, by RefreshView and by the Clear button.
void TUARTForm::ShowReceived()
{
    if (!Uart) {
        ReceivedText->clear();
        ReceivedHex->clear();
        return;
    }
    // Most ticks of the timer find the count unchanged and end here. Without this check the texts
    // would be replaced ten times a second, and a selection made by the user would be lost.
    if (Uart->SentCount() == ShownCount)
        return;
    ShownCount = Uart->SentCount();
    ReceivedText->setPlainText(QString::fromStdString(AsText(Uart->Sent())));
    ReceivedHex->setPlainText(QString::fromStdString(AsHex(Uart->Sent())));
    // Replacing the text puts the cursor at the start, so it is moved to the end to keep the
    // newest bytes in sight.
    for (QPlainTextEdit* view : {ReceivedText, ReceivedHex})
        view->moveCursor(QTextCursor::End);
}

// Sends the contents of the line as hexadecimal bytes or as text, depending on the Hex box.
void TUARTForm::SendClick()
{
    if (!Uart || !Available)
        return;
    const std::string text = SendEdit->text().toStdString();
    std::string bytes;
    if (HexCheckBox->isChecked()) {
        std::string bad;
        // Sending is all or nothing: with 48 zz 6c nothing goes out, although 48 was converted.
        // The line is not cleared, so the user can correct it.
        if (!ParseHex(text, bytes, bad)) {
            // The message text is in code page 1251, so the token is converted before the two are
            // joined.
            ShowErrorBox(UI, Debug.Machine.Messages.Extra(axNotHexByte) + Utf8ToCp1251(bad));
            return;
        }
    } else {
        // Text is sent in code page 1251, one byte for a letter, which is also how AsText reads
        // the bytes coming back.
        bytes = Utf8ToCp1251(text);
    }
    Uart->Send(bytes);
    SendEdit->clear();
}

void TUARTForm::EnableControls(bool enabled)
{
    // Hidden windows follow too: the debugger enables the windows once more
    // as it closes them, and a window closed while disabled (a monitor
    // session that ends during a wait) must come back usable.
    if (!Available)
        return;
    // The far end of the line is not the chip's: it stays usable in a run.
    for (QWidget* w : {ReceiverPage, TransmitterPage, static_cast<QWidget*>(CHR9CheckBox),
             static_cast<QWidget*>(U2XCheckBox)})
        w->setEnabled(enabled);
    Table->SetEnabled(enabled);
}

void TUARTForm::ShowAtStart()
{
    // Available comes from SetupForChip, so that has to run before this; a window saved as open
    // stays closed on a chip without this UART.
    if (Showed() && Available)
        ShowForm();
}

void TUARTForm::FormShow()
{
    // The contents are brought up to date before the window starts polling, as refreshes were
    // skipped while it was hidden.
    RefreshView();
    Follow.start();
}

void TUARTForm::keyPressEvent(QKeyEvent* event)
{
    // A key that the terminal's own controls did not use is passed on to the parent instead of
    // reaching the base form. Typing in the terminal therefore cannot set off what the base form
    // does with keys.
    if (QWidget* focus = focusWidget(); focus && TerminalPage->isAncestorOf(focus)) {
        event->ignore();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TUARTForm::hideEvent(QHideEvent* event)
{
    // There is nothing to follow while the window is hidden; FormShow starts the timer again.
    Follow.stop();
    TBaseForm::hideEvent(event);
}

TUART0Form::TUART0Form(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
    QWidget* parent)
    : TUARTForm(debug, block, editor, ui, parent)
{
    // The number must be set before the first SetupForChip, which would otherwise look for the
    // wrong model.
    SetNumber(0, QStringLiteral("UART0"));
}

TUART1Form::TUART1Form(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
    QWidget* parent)
    : TUARTForm(debug, block, editor, ui, parent)
{
    // Differs from the first window in number and caption alone; on a chip with a single UART no
    // model matches and this window stays unavailable.
    SetNumber(1, QStringLiteral("UART1"));
}
