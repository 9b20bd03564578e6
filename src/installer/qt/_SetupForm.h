#pragma once
// Setup's window: maximized, blue, the archive's title painted with a
// shadow, and a centred panel with the space labels, the icon, the folder
// group (folder, Browse, progress bar), the language group over it and the
// Back, Start and Exit buttons. It shows TSetup's view and forwards its
// buttons to it.

#include "installer/_Setup.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TSetupForm : public QWidget {
public:
    TSetupForm(IUserServices& ui, ISettings& settings, TSetupPlatform platform);

    TSetup Setup;

    // The folder dialog, "Directory for setup:"; an empty text when the
    // user cancels. Tests stand in for it.
    std::function<QString()> ChooseFolderDialog;

    QWidget* Panel;
    QLabel* RequiredLabel;
    QLabel* FreeLabel;
    QWidget* PaintBox;
    QGroupBox* GroupBox;
    QLabel* FolderLabel;
    QPushButton* BrowseButton;
    QProgressBar* ProgressBar;
    QGroupBox* LanguageGroupBox;
    QLabel* LanguageLabel;
    QComboBox* LanguageComboBox;
    QPushButton* BackButton;
    QPushButton* StartButton;
    QPushButton* ExitButton;

    // Shows the setup's view.
    void Refresh();

    void BrowseButtonClick();
    void StartButtonClick();
    void ExitButtonClick();
    void BackButtonClick();
    void LanguageComboBoxChange(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CentrePanel();
};
