#include "compiler/qt/_CompilingForm.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TCompilingForm::TCompilingForm(QWidget* pageArea, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      PageArea(pageArea)
{
    setObjectName("CompilingForm");
    setWindowTitle("Varkoda");
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Scaled(308), Scaled(114));

    Label1 = new QLabel("Compiling...", this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setGeometry(Scaled(20), Scaled(20), Scaled(267), Scaled(16));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setGeometry(Scaled(20), Scaled(59), Scaled(267), Scaled(20));
}

int TCompilingForm::Scaled(int pixels) const
{
    return pixels * logicalDpiX() / 120;
}

void TCompilingForm::Pump()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TCompilingForm::Start()
{
    show();
    ProgressBar->setValue(0);
    Pump();
}

void TCompilingForm::HalfDone()
{
    ProgressBar->setValue(50);
    Pump();
}

void TCompilingForm::Finish()
{
    ProgressBar->setValue(100);
    Pump();
    close();
    Pump();
}

void TCompilingForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Over the middle of the page area; the halves rounded toward zero.
    QRect area;
    if (PageArea)
        area = QRect(PageArea->mapToGlobal(QPoint(0, 0)), PageArea->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}
