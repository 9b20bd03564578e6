#pragma once
// The "Enviroment Options" dialog: a fixed-size window with the pages
// "General" (the language, the type of output file) and "Colors" (the
// eight editor colours, each chosen in a grid of the sixteen standard
// colours), Ok (the default button) and Cancel (Esc). It shows and edits
// the state of the core (shell/_EnviromentOptionsForm.h) and makes itself
// that state's modal dialog.

#include "shell/_EnviromentOptionsForm.h"

#include <QDialog>
#include <QWidget>

class IUserServices;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

// The colour grid: the sixteen colours four by four; a click chooses the
// foreground colour, which is marked "FG".
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);

    // The chosen cell, -1 for none; setting it reports no change.
    void SetForegroundIndex(int index);
    int ForegroundIndex() const { return Foreground; }
    // The cell at a point, -1 outside every cell.
    int IndexAt(const QPoint& point) const;
    QRect CellRect(int index) const;

    QSize sizeHint() const override { return {4 * 28 + 1, 4 * 28 + 1}; }

signals:
    // The user chose a cell.
    void Change(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int Foreground = 4;
};

class TEnviromentOptionsForm : public QDialog {
    Q_OBJECT
public:
    // owner: the main window, on which the dialog is centred (may be null);
    // ui: where an error of Ok is shown.
    TEnviromentOptionsForm(TEnviromentOptions& options, IUserServices& ui, QWidget* owner = nullptr);
    ~TEnviromentOptionsForm() override;

    // The core's SetLanguage, then the texts.
    void SetLanguage(char letter);
    // Shows the dialog modally; the controls from the state.
    void ShowModal();
    void ShowTexts();
    void ShowState();

    QTabWidget* PageControl;
    QWidget* GeneralTabSheet;
    QWidget* ColorsTabSheet;
    QLabel* LanguageLabel;
    QComboBox* LanguageComboBox;
    QLabel* OutputTypeLabel;
    QComboBox* OutputFileTypeComboBox;
    QListWidget* ColorsListBox;
    TColorGrid* ColorGrid;
    QPushButton* OkButton;
    QPushButton* CancelButton;

public slots:
    void OkButtonClick();
    void CancelButtonClick();
    void ColorsListBoxClick(int row);
    void ColorGridChange(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TEnviromentOptions& Options;
    IUserServices& UI;
    QWidget* Owner;
};
