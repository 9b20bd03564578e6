#include "shell/qt/_ClicheForm.h"

#include "shell/qt/DialogSupport.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>

// ---------------------------------------------------------------- tab rows

TTabRows::TTabRows(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

void TTabRows::AddTab(const QString& text)
{
    Texts.push_back(text);
    if (Current < 0)
        Current = 0;
    updateGeometry();
    update();
}

void TTabRows::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == Current)
        return;
    Current = index;
    update();
    emit currentChanged(index);
}

QSize TTabRows::TabSize(int index) const
{
    QStyleOptionTab option;
    option.initFrom(this);
    option.text = tabText(index);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    const QSize size(text.width() + 2 * style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
        text.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, size, this);
}

int TTabRows::RowHeight() const
{
    int height = 0;
    for (int i = 0; i < count(); ++i)
        height = std::max(height, TabSize(i).height());
    return height;
}

std::vector<QRect> TTabRows::Layout(int width) const
{
    std::vector<QRect> rects;
    const int rowHeight = RowHeight();
    int x = 0, y = 0;
    for (int i = 0; i < count(); ++i) {
        const int w = TabSize(i).width();
        if (x > 0 && x + w > width) {
            x = 0;
            y += rowHeight;
        }
        rects.emplace_back(x, y, w, rowHeight);
        x += w;
    }
    return rects;
}

QRect TTabRows::TabRect(int index) const
{
    const std::vector<QRect> rects = Layout(width());
    return index >= 0 && index < count() ? rects[static_cast<std::size_t>(index)] : QRect();
}

int TTabRows::heightForWidth(int width) const
{
    const std::vector<QRect> rects = Layout(width);
    return rects.empty() ? RowHeight() : rects.back().bottom() + 1;
}

QSize TTabRows::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < count(); ++i)
        width += TabSize(i).width();
    return {width, heightForWidth(width)};
}

void TTabRows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // As many rows as the width needs.
    const int height = heightForWidth(event->size().width());
    if (height != this->height())
        setFixedHeight(height);
}

void TTabRows::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    const std::vector<QRect> rects = Layout(width());
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.text = tabText(i);
        option.rect = rects[static_cast<std::size_t>(i)];
        option.shape = QTabBar::RoundedNorth;
        option.position = QStyleOptionTab::Middle;
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (i == Current)
            option.state |= QStyle::State_Selected;
        p.drawControl(QStyle::CE_TabBarTab, option);
    }
}

void TTabRows::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::vector<QRect> rects = Layout(width());
    for (int i = 0; i < count(); ++i)
        if (rects[static_cast<std::size_t>(i)].contains(event->position().toPoint()))
            setCurrentIndex(i);
}

// ---------------------------------------------------------------- paint box

TClichePaintBox::TClichePaintBox(TClicheForm& form) : QWidget(&form), Form(form)
{
    setAutoFillBackground(false);
    setMinimumSize(200, 120);
}

void TClichePaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(Form.EntryFont());
    const QFontMetrics metrics(p.font());
    for (const TClichePalette::TPlaced& e : Form.Arrange()) {
        p.setPen(e.Chosen ? QColor(255, 0, 0) : QColor(0, 0, 0));
        p.drawText(e.X, e.Y + metrics.ascent(), DialogText(e.Text));
    }
}

void TClichePaintBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Form.PaintBoxMouseDown(at.x(), at.y());
}

// ---------------------------------------------------------------- window

TClicheForm::TClicheForm(TClichePalette& palette, IUserServices& ui, QWidget* parent)
    : QDialog(parent), Palette(palette), UI(ui), Font(QStringLiteral("Courier New"), 10)
{
    setWindowTitle(QStringLiteral("Cliches"));
    setWindowFlags((windowFlags() | Qt::Tool) & ~Qt::WindowContextHelpButtonHint);
    setModal(false);

    TabControl = new TTabRows(this);
    for (const char* caption : TClichePalette::TabCaptions)
        TabControl->AddTab(QString::fromUtf8(caption));
    PaintBox = new TClichePaintBox(*this);
    InsertButton = new QPushButton(QStringLiteral("Insert"), this);
    InsertButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setAutoDefault(false); // Insert stays the default button while Close has the focus

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(TabControl);
    layout->addWidget(PaintBox, 1);
    layout->addSpacing(8);
    layout->addLayout(ButtonRow(InsertButton, CloseButton));

    connect(TabControl, &TTabRows::currentChanged, this, &TClicheForm::TabControlChange);
    connect(InsertButton, &QPushButton::clicked, this, &TClicheForm::InsertButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TClicheForm::CloseButtonClick);

    TabControl->setCurrentIndex(Palette.Tab);
    UpdateInsert();
    resize(740, 420);
}

QFont TClicheForm::EntryFont() const
{
    QFont font = Font;
    font.setBold(TClichePalette::Bold(Palette.Tab));
    return font;
}

std::int32_t TClicheForm::LineHeight() const { return QFontMetrics(EntryFont()).height(); }

TClichePalette::TMeasure TClicheForm::Measure() const
{
    return [metrics = QFontMetrics(EntryFont())](const std::string& text) {
        return static_cast<std::int32_t>(metrics.horizontalAdvance(DialogText(text)));
    };
}

std::vector<TClichePalette::TPlaced> TClicheForm::Arrange()
{
    return Palette.DrawTemplates(PaintBox->height(), LineHeight(), Measure());
}

void TClicheForm::TabControlChange(int index)
{
    Palette.TabControlChange(index);
    UpdateInsert();
    PaintBox->update();
}

void TClicheForm::PaintBoxMouseDown(int x, int y)
{
    Palette.PaintBoxMouseDown(x, y, PaintBox->height(), LineHeight(), Measure());
    UpdateInsert();
    PaintBox->update();
}

void TClicheForm::InsertButtonClick()
{
    RunGuarded(UI, [&] { Palette.InsertButtonClick(); });
}

void TClicheForm::CloseButtonClick() { close(); }

void TClicheForm::UpdateInsert() { InsertButton->setEnabled(Palette.InsertEnabled()); }
