#pragma once
// The setter dialog "Control Registers Setter": one tab sheet per setter
// kind, in kind order (the tab index is the kind), each shown exactly when
// the selected chip has the peripheral. It shows and edits the pages of the
// core setter (compiler/_AVRSetter.h), which knows the chip, the texts,
// the descriptions and the statements.
//
// Showing the dialog selects the sheet of the buffer's kind and loads that
// page from the buffer's payload. The dialog works on a copy of the
// payload: the pages may set index bytes that do not fit their lists to 0
// while they show them, and Cancel must leave the object as it was. OK
// stores the active page's controls as its payload and the active tab's
// kind into the buffer.

#include "compiler/_AVRSetter.h"
#include "compiler/qt/_SetterForm.h"

#include <array>

class QVBoxLayout;
class TSPPage;
class TTimerPanel;
class TTIMSKPage;
class TWDTCRPage;
class TADCPage;
class TGIMSKPage;
class TMCUCRPage;
class TACSRPage;
class TSPIPage;
class TUARTPanel;

class TAVRSetterForm : public TSetterForm {
    Q_OBJECT
public:
    // ui: where an error that escapes the OK handler is shown.
    TAVRSetterForm(TAVRSetter& setter, IUserServices& ui, QWidget* parent = nullptr);
    ~TAVRSetterForm() override;

    std::string GetCommentary(const T_PObj& obj) override;
    bool ComponentExists() override;

    // "E" or "R": the core's texts and every page's controls.
    void SetLanguage(char language);
    // After a chip load (the core calls it): the tabs and controls follow
    // the new chip.
    void ChipChanged();

    // The page of a kind shown from a payload / stored as one.
    void ShowPage(int kind);
    TSetterPayload StorePage(int kind);

    TAVRSetter& Setter;
    std::array<QWidget*, SetterKindCount> Sheets{};
    TSPPage* SPPage;
    TTimerPanel* TimerPanel;
    TTIMSKPage* TIMSKPage;
    TWDTCRPage* WDTCRPage;
    TADCPage* ADCPage;
    TGIMSKPage* GIMSKPage;
    TMCUCRPage* MCUCRPage;
    TACSRPage* ACSRPage;
    TSPIPage* SPIPage;
    TUARTPanel* UARTPanel;

    // The buffer's payload as the pages read it while the dialog is open.
    TSetterPayload Working;

public slots:
    void OkButtonClick() override;

protected:
    void FormShow() override;

private:
    void PageChanged(int index);
    // Moves a shared panel onto the sheet of kind.
    void MovePanel(QWidget* panel, int kind);

    IUserServices& UI;
    bool Showing = false;
};
