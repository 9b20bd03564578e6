/*
 * Provides the application object Qt tests share, drives dialogs from a timer and saves widget
 * pictures through ArtefactFile.
 */
#include "support/qt/QtTestApp.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

void EnsureApp()
{
    // Static, because QApplication keeps referring to argc and argv while it lives.
    static int argc = 1;
    static char name[] = "trelmix_qt_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

QString ArtefactPath(const QString& name)
{
    return QString::fromStdString(ArtefactFile(name.toStdString()));
}

void WhileShown(QWidget& dialog, std::function<void()> user)
{
    // The timer fires only once an event loop runs, so this call must come before the dialog's
    // blocking one. The dialog is captured by reference and must still exist then.
    QTimer::singleShot(0, [&dialog, user] {
        EXPECT_TRUE(dialog.isVisible());
        user();
        if (dialog.isVisible())
            dialog.close();
    });
}

bool KeepPicture(QWidget& widget, const QString& name)
{
    return widget.grab().save(ArtefactPath(name));
}
