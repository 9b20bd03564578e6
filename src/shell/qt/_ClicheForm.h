#pragma once
// The template palette "Cliches", a window shown beside the main window (not
// modal): seven tabs over a paint box that lists the templates of the
// selected chip and the macro forms in columns, in the font "Courier New";
// a click chooses an entry (drawn red), "Insert" puts it at the caret of
// the flow-chart editor, "Close" and Esc close the window. It draws and
// forwards to the palette of the core (shell/_ClicheForm.h).

#include "shell/_ClicheForm.h"

#include <QDialog>
#include <QWidget>

#include <vector>

class IUserServices;
class QPushButton;
class TClicheForm;

// A tab control whose tabs wrap into further rows when the window is too
// narrow for them in one, drawn in the style's tabs.
class TTabRows : public QWidget {
    Q_OBJECT
public:
    explicit TTabRows(QWidget* parent = nullptr);

    void AddTab(const QString& text);
    int count() const { return static_cast<int>(Texts.size()); }
    QString tabText(int index) const { return Texts.at(static_cast<std::size_t>(index)); }
    int currentIndex() const { return Current; }
    void setCurrentIndex(int index);
    // The tab's place for the widget's width.
    QRect TabRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {100, RowHeight()}; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize TabSize(int index) const;
    int RowHeight() const;
    // Every tab's place for a width.
    std::vector<QRect> Layout(int width) const;

    std::vector<QString> Texts;
    int Current = -1;
};

// The paint box of the palette.
class TClichePaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TClichePaintBox(TClicheForm& form);
    QSize sizeHint() const override { return {720, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TClicheForm& Form;
};

class TClicheForm : public QDialog {
    Q_OBJECT
public:
    // ui: where an error of Insert is shown.
    TClicheForm(TClichePalette& palette, IUserServices& ui, QWidget* parent = nullptr);

    // The font of the tab shown (bold on the macro tabs) and its measures.
    QFont EntryFont() const;
    std::int32_t LineHeight() const;
    TClichePalette::TMeasure Measure() const;
    // The tab's entries where the paint box draws them.
    std::vector<TClichePalette::TPlaced> Arrange();

    TClichePalette& Palette;
    TTabRows* TabControl;
    TClichePaintBox* PaintBox;
    QPushButton* InsertButton;
    QPushButton* CloseButton;

public slots:
    void TabControlChange(int index);
    void PaintBoxMouseDown(int x, int y);
    void InsertButtonClick();
    void CloseButtonClick();
    // Insert follows the choice.
    void UpdateInsert();

private:
    IUserServices& UI;
    QFont Font;
};
