#pragma once
// The data view as a widget: a paint box that the data table draws on, and
// that hands the table the data view's keys, the mouse and the caret's
// blink. Whatever a command raises is shown as an error box (a silent
// abort shows nothing).

#include "editor/qt/PaintBox.h"

#include <QTimer>

class TDataTable;
class TWPage;
class IUserServices;

class TDataTableView : public TPaintBox {
    Q_OBJECT
public:
    TDataTableView(TDataTable& table, TWPage& wpage, IUserServices& ui, QWidget* parent = nullptr);

    // The caret blinks every 500 ms while the view has the focus.
    static constexpr int BlinkInterval = 500;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab and Shift+Tab belong to the table, not to the focus chain.
    bool focusNextPrevChild(bool next) override;

private:
    template <typename F>
    void Run(F&& command);
    void UpdateCursor();

    TDataTable& Table;
    TWPage& WPage;
    IUserServices& UI;
    QTimer BlinkTimer;
};
