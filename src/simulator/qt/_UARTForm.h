#pragma once
// The "UART" window (and "UART0", "UART1" on a chip with two UARTs): the
// receiver's and the transmitter's control and status bits as check boxes
// on the pages "Reseiver" and "Tramsmitter", the RXD and TXD levels, the
// character size and double speed, and a value table with the shift
// registers, bit counters and prescalers (not with the monitor linked in),
// the data register and the baud-rate register. The third page is the far
// end of the line: bytes typed there (as text, or as hexadecimal bytes)
// are sent into the chip on RXD, and the bytes the chip sent on TXD are
// shown as text and in hexadecimal. That page stays usable during a run,
// and follows what the chip sends while the window is open.
//
// The window shows the machine's UART model of its number and edits it
// through the model; the model itself ticks whether or not the window is
// open.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class IValueEditor;
class TUARTModel;
class TWTable;

class TUARTForm : public TBaseForm {
    Q_OBJECT
public:
    TUARTForm(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
    ~TUARTForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void ShowAtStart() override;

    // The model shown, none when the chip has no such UART.
    TUARTModel* Model() const { return Uart; }

    // Sends the send line's text (or its hexadecimal bytes) into the chip;
    // a bad hexadecimal byte is refused with an error box and nothing is
    // sent.
    void SendClick();
    // The received views again from the model's bytes.
    void ShowReceived();

    std::int32_t Number = -1;
    std::string Suffix;

    QFrame* Panel;
    QTabWidget* PageControl;
    QWidget* ReceiverPage;
    QWidget* TransmitterPage;
    QWidget* TerminalPage;
    QCheckBox *RXENCheckBox, *RXCIECheckBox, *RXCCheckBox, *FECheckBox, *ORCheckBox, *RXB8CheckBox, *RXDCheckBox;
    QCheckBox *TXENCheckBox, *TXCIECheckBox, *TXCCheckBox, *UDRIECheckBox, *UDRECheckBox, *TXB8CheckBox,
        *TXDCheckBox;
    QCheckBox *CHR9CheckBox, *U2XCheckBox;
    QLineEdit* SendEdit;
    QCheckBox* HexCheckBox;
    QPushButton* SendButton;
    QPlainTextEdit* ReceivedText;
    QPlainTextEdit* ReceivedHex;
    QPushButton* ClearButton;
    std::unique_ptr<TWTable> Table;
    std::uint8_t Radix = 3;

protected:
    // The numbered windows' creation.
    void SetNumber(std::int32_t number, const QString& caption);
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;
    // Keys typed on the line's page (Return in the send line above all)
    // are the page's, not the table's.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* AddBox(QWidget* page, int row, const char* name, const char* caption);
    void BitBoxClick(QCheckBox* box, std::int32_t slot);
    std::int32_t SlotOf(const QCheckBox* box) const;

    TDebug& Debug;
    IUserServices& UI;
    TUARTModel* Uart = nullptr;
    // While the window is open: the received views follow the model.
    QTimer Follow;
    std::uint64_t ShownCount = ~std::uint64_t{0};
};

class TUART0Form : public TUARTForm {
    Q_OBJECT
public:
    TUART0Form(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
};

class TUART1Form : public TUARTForm {
    Q_OBJECT
public:
    TUART1Form(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
};
