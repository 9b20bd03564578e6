#pragma once
// The generic setter dialog: a page control, an "Ok" button (default) and a
// "Cancel" button. It works directly on the editor's edit buffer, the
// editable object that holds the setter kind and payload of the object
// being inserted or edited; after the modal run the caller reads Cancelled:
// false means the buffer now holds the chosen kind and payload.
//
// The AVR dialog (_AVRSetterForm) derives from it and replaces the show,
// OK, description and existence operations.

#include <QDialog>

#include <string>

class QPushButton;
class QTabWidget;
class T_PObj;
class TEObj;

class TSetterForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetterForm(QWidget* parent = nullptr);

    // The description of a setter object reached through a cursor.
    virtual std::string GetCommentary(const T_PObj& obj);
    // Whether the selected chip has the peripheral of the buffer's kind.
    virtual bool ComponentExists();
    // The caption of tab sheet number kind; "Unknown" when there is none.
    std::string GetSetterName(int kind) const;

    // The object the dialog edits; null while none is given.
    void SetBuffer(TEObj* buffer) { Buffer = buffer; }
    TEObj* Buffer = nullptr;

    // Shows the dialog modally; Cancelled tells how it ended.
    void ShowModal();

    QTabWidget* PageControl;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    bool Cancelled = false;
    // Set by the editor before it shows the dialog for a new object; only
    // the generic show consults it.
    bool NewObject = false;

public slots:
    virtual void OkButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    virtual void FormShow();
    virtual void FormClose();
};
