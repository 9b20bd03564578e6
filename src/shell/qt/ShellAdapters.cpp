#include "shell/qt/ShellAdapters.h"

#include "compiler/_AVRSetter.h"
#include "compiler/qt/_AVRSetterForm.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/Settings.h"
#include "platform/qt/QtCanvas.h"
#include "shell/ShellCore.h"
#include "shell/ShellSettings.h"
#include "compiler/_FormatFiles.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QTabBar>

namespace {

QString FromCp1251(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

QString Text(char language, const char* english, const char* russian)
{
    return QString::fromUtf8(language == 'R' ? russian : english);
}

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

// ---------------------------------------------------------------- stand-ins

bool TSearchPlaceholder::Find(std::int32_t&, std::int32_t&, bool&, bool)
{
    QMessageBox::information(Parent, QStringLiteral("Search"),
        QStringLiteral("Searching the pages is not part of this build yet."));
    return false;
}

bool TProjectOptionsPlaceholder::SelectChip()
{
    if (!Core)
        return false;
    QStringList chips;
    const QDir folder(QString::fromStdString(ProgramFolder()));
    for (const QString& file : folder.entryList({QStringLiteral("*.Chp")}, QDir::Files, QDir::Name))
        chips << QFileInfo(file).completeBaseName();
    const QString current = FromCp1251(Core->Chip.GetName());
    bool ok = false;
    const QString chosen = QInputDialog::getItem(Parent, Text(Language, "Project Options", "Опции проекта"),
        Text(Language, "Chip:", "Кристалл:"), chips, std::max<int>(chips.indexOf(current), 0), false, &ok);
    if (!ok || chosen.isEmpty() || chosen == current)
        return false;
    Core->Operations.SetChipName(Utf8ToCp1251(chosen.toStdString()));
    Core->DB.Compiled = 0;
    Core->DB.SetModified(true);
    return Core->Chip.GetName() == Utf8ToCp1251(chosen.toStdString());
}

void TEnvironmentOptionsPlaceholder::Execute()
{
    if (!Core)
        return;
    const char* const OutputTypeValue = TSettingsOutputType::ValueName;
    QDialog dialog(Parent);
    dialog.setWindowTitle(Text(Language, "Enviroment Options", "Опции среды"));
    auto* type = new QComboBox(&dialog);
    type->addItems({QStringLiteral("Binary"), QStringLiteral("Intel HEX"), QStringLiteral("Generic")});
    const std::int32_t stored = Core->OutputType.OutputType();
    type->setCurrentIndex(stored);
    auto* language = new QComboBox(&dialog);
    language->addItems({QStringLiteral("English"), QString::fromUtf8("Русский")});
    language->setCurrentIndex(Language == 'R' ? 1 : 0);
    auto* form = new QFormLayout(&dialog);
    form->addRow(Text(Language, "Type of output file:", "Тип выходного файла:"), type);
    form->addRow(Text(Language, "Language:", "Язык:"), language);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        Settings.WriteInteger(GeneralKey, OutputTypeValue, type->currentIndex());
    } catch (const ERegistryException&) {
        ShowErrorBox(Core->UI, "The options could not be stored");
    }
    // Another type of output file makes the next compile run in full.
    if (type->currentIndex() != stored)
        Core->DB.Compiled = 0;
    Core->Operations.SetLanguage(language->currentIndex() == 1 ? 'R' : 'E');
}
