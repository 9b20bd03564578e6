#pragma once
// The widgets of the setter dialog's pages. Each page shows a payload in
// its controls and stores its controls as a payload; what the chip has,
// the texts, the lists and the arithmetic come from the core pages
// (compiler/_AVRSetter.h). The three timer pages share one panel of
// controls, and so do the three UART pages: the dialog moves the panel
// onto the sheet on view.

#include "compiler/_AVRSetter.h"

#include <QWidget>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabBar;

// A core text (Windows-1251) as a QString, its line breaks those of a label.
QString SetterText(const std::string& text);

class TSPPage : public QWidget {
    Q_OBJECT
public:
    TSPPage(TSPSetter& page, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(const TSetterPayload& p);
    // Raises the scanner's line message for a value it refuses.
    TSetterPayload Store(TXStr& xstr) const;
    // The label and the edit are enabled exactly when the box is not checked.
    void UpdateEnabling();

    QGroupBox* Group;
    QCheckBox* LoadEndBox;
    QLabel* ValueLabel;
    QLineEdit* ValueEdit;

private:
    TSPSetter& Page;
};

class TTimerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTimerPanel(QWidget* parent = nullptr);

    // Shows the timer page's controls with the payload; index bytes that
    // do not fit their lists are set to 0 in working first.
    void Show(const TCustomTimerSetter& page, std::uint16_t kind, TSetterPayload& working);
    TSetterPayload Store() const;

    void RefillCOMLists();
    void UpdatePeriod();

    QGroupBox* Group;
    QLabel* CSLabel;
    QComboBox* CSList;
    QLabel* PeriodLabel;
    QLabel* COMALabel;
    QComboBox* COMAList;
    QLabel* COMBLabel;
    QComboBox* COMBList;
    QLabel* PWMLabel;
    QComboBox* PWMList;
    QCheckBox* CTCBox;
    QCheckBox* ICNCBox;
    QRadioButton* FallingButton;
    QRadioButton* RisingButton;
    QCheckBox* FOCABox;
    QCheckBox* FOCBBox;

    const TCustomTimerSetter* Page = nullptr;
    std::uint16_t Kind = skTimer0;
};

class TTIMSKPage : public QWidget {
    Q_OBJECT
public:
    TTIMSKPage(TAVRSetter& setter, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(const TSetterPayload& p);
    TSetterPayload Store() const;

    QGroupBox* Group;
    std::array<QGroupBox*, 3> TimerGroups{};
    // [timer][overflow, compare A, compare B, capture]
    std::array<std::array<QCheckBox*, 4>, 3> Boxes{};

private:
    TAVRSetter& Setter;
};

class TWDTCRPage : public QWidget {
    Q_OBJECT
public:
    TWDTCRPage(TWDTCRSetter& page, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(const TSetterPayload& p);
    TSetterPayload Store() const;
    // Rewrites the period items for the chosen voltage, keeping the choice.
    void VoltageChanged(int index);

    QGroupBox* Group;
    QLabel* PeriodLabel;
    QComboBox* PeriodList;
    QComboBox* VoltageList;
    QCheckBox* EnableBox;
    QCheckBox* TurnOffBox;

private:
    void FillPeriods();
    TWDTCRSetter& Page;
};

class TADCPage : public QWidget {
    Q_OBJECT
public:
    TADCPage(TADCSetter& page, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(TSetterPayload& working);
    TSetterPayload Store() const;
    void UpdateEnabling();
    void UpdateClock();

    QGroupBox* ControlGroup;
    QLabel* PrescalerLabel;
    QComboBox* PrescalerList;
    QLabel* ClockLabel;
    QLabel* RangeLabel;
    QCheckBox* StartBox;
    QCheckBox* FreeRunningBox;
    QCheckBox* ClearFlagBox;
    QCheckBox* InterruptBox;
    QCheckBox* EnableBox;
    QGroupBox* MuxGroup;
    QLabel* InputLabel;
    QComboBox* InputList;
    QCheckBox* LeftAdjustBox;
    QLabel* ReferenceLabel;
    QComboBox* ReferenceList;
    QCheckBox* ADCSRBox;
    QCheckBox* ADMUXBox;

private:
    TADCSetter& Page;
};

class TGIMSKPage : public QWidget {
    Q_OBJECT
public:
    TGIMSKPage(TGIMSKSetter& page, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(const TSetterPayload& p);
    TSetterPayload Store() const;

    QGroupBox* Group;
    std::array<QCheckBox*, 8> IntBoxes{};
    QCheckBox* PinChangeBox;

private:
    TGIMSKSetter& Page;
};

class TMCUCRPage : public QWidget {
    Q_OBJECT
public:
    TMCUCRPage(TMCUCRSetter& page, TSetterStateWords& words, QWidget* parent = nullptr);

    void ChipChanged();
    void Show(const TSetterPayload& p);
    TSetterPayload Store();
    // The list's choice goes into the copy of the tab that is left, the
    // entered tab's copy into the list.
    void SenseTabChanged(int index);

    QGroupBox* Group;
    QGroupBox* SleepGroup;
    QCheckBox* SleepEnableBox;
    QLabel* SleepModeLabel;
    QComboBox* SleepModeList;
    QGroupBox* SenseGroup;
    QTabBar* SenseTabs;
    QComboBox* SenseList;
    QCheckBox* PullUpBox;

    // The sense index of external interrupts 0 to 3 (b4 to b7).
    std::array<std::uint8_t, 4> Senses{};

private:
    void SaveSense();
    TMCUCRSetter& Page;
    int SenseTab = -1;
};

class TACSRPage : public QWidget {
    Q_OBJECT
public:
    TACSRPage(TACSRSetter& page, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(const TSetterPayload& p);
    TSetterPayload Store() const;

    QGroupBox* Group;
    QLabel* ModeLabel;
    QComboBox* ModeList;
    // Input capture, interrupt, clear flag, bandgap, disable.
    std::array<QCheckBox*, 5> Boxes{};

private:
    TACSRSetter& Page;
};

class TSPIPage : public QWidget {
    Q_OBJECT
public:
    TSPIPage(TSPISetter& page, QWidget* parent = nullptr);

    void ApplyLanguage();
    void ChipChanged();
    void Show(const TSetterPayload& p);
    TSetterPayload Store() const;
    // The rate items for the double-speed box, keeping the choice.
    void FillRates();

    QGroupBox* Group;
    QLabel* RateLabel;
    QComboBox* RateList;
    // Phase, polarity, master, data order, enable, interrupt, double speed.
    std::array<QCheckBox*, 7> Boxes{};

private:
    TSPISetter& Page;
};

class TUARTPanel : public QWidget {
    Q_OBJECT
public:
    TUARTPanel(TControlUARTTabSheet& texts, QWidget* parent = nullptr);

    void ApplyLanguage();
    void Show(const TCustomUARTSetter& page, const TSetterPayload& p);
    TSetterPayload Store() const;
    // The write boxes enable their groups.
    void UpdateEnabling();
    void UpdateBaudRate();

    QGroupBox* ControlGroup;
    QCheckBox* ControlWriteBox;
    QGroupBox* ReceiverGroup;
    QCheckBox* RxEnableBox;
    QCheckBox* RxCompleteBox;
    QCheckBox* RxBit8Box;
    QGroupBox* TransmitterGroup;
    QCheckBox* TxEnableBox;
    QCheckBox* TxCompleteBox;
    QCheckBox* TxBit8Box;
    QCheckBox* EmptyBox;
    QCheckBox* NineBitBox;
    QGroupBox* BaudGroup;
    QCheckBox* UBRRWriteBox;
    QSpinBox* NumberField;
    QLabel* BaudLabel;
    QGroupBox* UCSRAGroup;
    QCheckBox* UCSRAWriteBox;
    QCheckBox* DoubleSpeedBox;

    const TCustomUARTSetter* Page = nullptr;

private:
    TControlUARTTabSheet& Texts;
};
