#pragma once
// The "SPI" window: the SPI's control and status bits as boxes, master or
// slave, the data order and the clock rate, the four lines (SS, SCK, MOSI,
// MISO) as boxes that set the pins' levels, and a value table with the
// prescaler count and the current bit (not with the monitor linked in) and
// the data register. The SPI itself is the machine's model; every change
// made here is followed by the debugger's refresh.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class IValueEditor;
class TSPIModel;
class TWTable;

class TSPIForm : public TBaseForm {
    Q_OBJECT
public:
    TSPIForm(TDebug& debug, TSPIModel& model, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
    ~TSPIForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void ShowAtStart() override;

    QFrame* Panel;
    QCheckBox* SPECheckBox;
    QCheckBox* SPIECheckBox;
    QCheckBox* SPIFCheckBox;
    QCheckBox* CPOLCheckBox;
    QCheckBox* CPHACheckBox;
    QCheckBox* WCOLCheckBox;
    QCheckBox* SPI2XCheckBox;
    QGroupBox* MSTRGroupBox;
    QRadioButton* MasterRadioButton;
    QRadioButton* SlaveRadioButton;
    QGroupBox* DataOrderGroupBox;
    QRadioButton* DORD1RadioButton;
    QRadioButton* DORD0RadioButton;
    QLabel* SPRLabel;
    QComboBox* SPRComboBox;
    QGroupBox* LinesGroupBox;
    QCheckBox* SSCheckBox;
    QCheckBox* SCKCheckBox;
    QCheckBox* MOSICheckBox;
    QCheckBox* MISOCheckBox;
    std::unique_ptr<TWTable> Table;
    // The table's radix: hexadecimal.
    std::uint8_t Radix = 3;

protected:
    void FormShow() override { RefreshView(); }

private:
    // The rate captions for the double-speed state.
    void FillRates(bool doubleSpeed);
    void BitClick(int bit, bool checked);
    void LineClick(std::int32_t pin, bool checked);

    TDebug& Debug;
    TSPIModel* Model;
};
