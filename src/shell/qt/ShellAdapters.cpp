#include "shell/qt/ShellAdapters.h"

#include "compiler/_AVRSetter.h"
#include "compiler/qt/_AVRSetterForm.h"
#include "platform/CodePage.h"
#include "platform/qt/QtCanvas.h"

#include <QPainter>
#include <QPrintDialog>
#include <QTabBar>

namespace {

QString FromCp1251(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }


} // namespace

// ---------------------------------------------------------------- tabs

std::int32_t TQtTabControl::Count() const { return Bar.count(); }

std::int32_t TQtTabControl::Add(const std::string& caption)
{
    const QSignalBlocker block(&Bar);
    return Bar.addTab(FromCp1251(caption));
}

void TQtTabControl::Remove(std::int32_t index)
{
    const QSignalBlocker block(&Bar);
    if (index >= 0 && index < Bar.count())
        Bar.removeTab(index);
}

void TQtTabControl::SetCaption(std::int32_t index, const std::string& caption)
{
    if (index >= 0 && index < Bar.count())
        Bar.setTabText(index, FromCp1251(caption));
}

std::string TQtTabControl::Caption(std::int32_t index) const
{
    return Utf8ToCp1251(Bar.tabText(index).toStdString());
}

std::int32_t TQtTabControl::Selected() const { return Bar.currentIndex(); }

void TQtTabControl::Select(std::int32_t index)
{
    const QSignalBlocker block(&Bar);
    Bar.setCurrentIndex(index);
}

// ---------------------------------------------------------------- setter

bool TSetterDialogAdapter::ComponentExists(const TEObj& setter)
{
    return Setter && Setter->ComponentExists(setter.SetterKind);
}

bool TSetterDialogAdapter::Edit(TEObj& setter, bool isNew)
{
    if (!Form)
        return false;
    Form->SetBuffer(&setter);
    Form->NewObject = isNew;
    Form->ShowModal();
    Form->SetBuffer(nullptr);
    return !Form->Cancelled;
}

std::string TSetterDialogAdapter::GetCommentary(const T_PObj& setter)
{
    return Form ? Form->GetCommentary(setter) : std::string();
}

std::string TSetterDialogAdapter::GetSetterName(std::uint16_t kind)
{
    return Setter ? Setter->GetSetterName(kind) : std::string("Unknown");
}

// ---------------------------------------------------------------- printer

TQtPrinter::TQtPrinter(QWidget* parent) : Parent(parent) {}

TQtPrinter::~TQtPrinter() = default;

bool TQtPrinter::Execute()
{
    if (!Printer)
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!OutputFile.isEmpty()) {
        Printer->setOutputFormat(QPrinter::PdfFormat);
        Printer->setOutputFileName(OutputFile);
        return true;
    }
    QPrintDialog dialog(Printer.get(), Parent);
    return dialog.exec() == QDialog::Accepted;
}

ICanvas* TQtPrinter::BeginDoc()
{
    if (!Printer)
        return nullptr;
    Painter = std::make_unique<QPainter>();
    if (!Painter->begin(Printer.get())) {
        Painter.reset();
        return nullptr;
    }
    Canvas = std::make_unique<TQtCanvas>(*Painter);
    return Canvas.get();
}

void TQtPrinter::EndDoc()
{
    Canvas.reset();
    if (Painter) {
        Painter->end();
        Painter.reset();
    }
}
