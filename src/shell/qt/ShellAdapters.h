#pragma once
// What the main window gives the shell's core from Qt: the page tabs' tab
// bar, the setter dialog in the editor's terms and the printer.

#include "editor/EditorShell.h"
#include "shell/MainWindow.h"
#include "shell/_DBPages.h"

#include <QPrinter>
#include <QString>

#include <memory>

class QPainter;
class QTabBar;
class QWidget;
class TAVRSetterForm;
class TAVRSetter;
class TQtCanvas;

// The tab bar. Selecting from the core sends no change signal.
class TQtTabControl : public ITabControl {
public:
    explicit TQtTabControl(QTabBar& bar) : Bar(bar) {}
    std::int32_t Count() const override;
    std::int32_t Add(const std::string& caption) override;
    void Remove(std::int32_t index) override;
    void SetCaption(std::int32_t index, const std::string& caption) override;
    std::string Caption(std::int32_t index) const override;
    std::int32_t Selected() const override;
    void Select(std::int32_t index) override;

private:
    QTabBar& Bar;
};

// The setter dialog as the editor asks for it.
// The dialog and the setter core are made after the editor, which takes
// this adapter: they are given once they exist.
class TSetterDialogAdapter : public ISetterDialog {
public:
    bool ComponentExists(const TEObj& setter) override;
    bool Edit(TEObj& setter, bool isNew) override;
    std::string GetCommentary(const T_PObj& setter) override;
    std::string GetSetterName(std::uint16_t kind) override;

    TAVRSetterForm* Form = nullptr;
    TAVRSetter* Setter = nullptr;
};

// The printer; the print dialog unless a file is set to print into (a PDF
// file, for tests).
class TQtPrinter : public IPrinter {
public:
    explicit TQtPrinter(QWidget* parent);
    ~TQtPrinter() override;
    bool Execute() override;
    ICanvas* BeginDoc() override;
    void EndDoc() override;

    QString OutputFile;

private:
    QWidget* Parent;
    std::unique_ptr<QPrinter> Printer;
    std::unique_ptr<QPainter> Painter;
    std::unique_ptr<TQtCanvas> Canvas;
};
