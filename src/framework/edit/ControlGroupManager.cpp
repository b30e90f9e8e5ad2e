/*
 * Sorts a window's controls into groups of lines. It walks up from a control to the nearest
 * top-aligned panel (the line) and from there to the next top-aligned panel (the group), or uses
 * the line itself as a one-line group when a scroll area comes first. A group takes its box and
 * content panel from the first direct children. For a group box with an expand handler it also
 * puts a header button and a state label over the title. An event filter carries panel resizes
 * down to the box, header, content and lines. Layout stacks the visible lines, Update hides a
 * group with no header and no visible line, and Arrange orders groups and lines by tab order.
 */
#include "framework/edit/ControlGroupManager.h"

#include "platform/Exceptions.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <utility>

namespace {

bool isTopPanel(const QWidget* w) {
    auto* panel = qobject_cast<const TPanel*>(w);
    return panel && panel->Align() == TPanel::TAlign::Top;
}

// The scroll area itself, its viewport, or the widget it scrolls.
bool isScrollBox(const QWidget* w) {
    // Three cases match: the scroll area itself, its viewport (checked through the parent), and a
    // widget placed directly in the viewport (checked through the grandparent).
    if (qobject_cast<const QAbstractScrollArea*>(w))
        return true;
    const QWidget* parent = w->parentWidget();
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent))
        return area->viewport() == w;
    const QWidget* grand = parent ? parent->parentWidget() : nullptr;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(grand))
        return area->viewport() == parent;
    return false;
}

// Ascending by tab order: each position takes the smallest of those after it.
template <typename T, typename Order>
void sortByTabOrder(std::vector<std::unique_ptr<T>>& items, Order order) {
    // For each position i, any later item with a smaller key is swapped in, so i ends up holding
    // the minimum of the rest. Example with keys 3,1,2: at i=0, j=2 swaps to 2,1,3 and then j=1
    // swaps to 1,2,3; at i=1 nothing changes.
    const int n = int(items.size());
    for (int i = 0; i < n; ++i)
        for (int j = n - 1; j > i; --j)
            if (order(*items[size_t(j)]) < order(*items[size_t(i)]))
                std::swap(items[size_t(i)], items[size_t(j)]);
}

// Keeps the widths of a group's box, header and lines with the group panel's, as panels
// aligned to the top and a header anchored left and right would.
class TGroupAnchors : public QObject {
public:
    // Holds a reference to the group, which owns this object through m_anchors, so the object
    // never outlives the group it filters for.
    explicit TGroupAnchors(TGroup& group) : m_group(group) {
        m_group.Panel->installEventFilter(this);
        if (m_group.Box)
            m_group.Box->installEventFilter(this);
        if (m_group.Content)
            m_group.Content->installEventFilter(this);
    }

    // The header spans the full box width. The label sits 10 px from the right edge and is centred
    // vertically, so a 300 px box with a 60 px label puts the label at x=230.
    void placeHeader() {
        QWidget* box = m_group.Box;
        if (!box || !m_group.HeaderButton)
            return;
        QToolButton* button = m_group.HeaderButton;
        button->setGeometry(0, 0, box->width(), button->height());
        if (QLabel* label = m_group.StateLabel) {
            label->adjustSize();
            label->move(box->width() - 10 - label->width(), (button->height() - label->height()) / 2);
        }
    }

protected:
    // Resizes cascade down the tree. A panel resize widens the box, and the box's own resize event
    // then places the header and widens the content. Content width is the box width minus its left
    // offset twice, so both margins are equal (box 300, content x 8 gives 284), clamped at 0.
    // Finally the content's resize widens every line panel.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize)
            return false;
        if (watched == m_group.Panel && m_group.Box) {
            m_group.Box->resize(m_group.Panel->width(), m_group.Box->height());
        } else if (watched == m_group.Box) {
            placeHeader();
            if (TPanel* content = m_group.Content)
                content->resize(qMax(0, m_group.Box->width() - 2 * content->x()), content->height());
        } else if (watched == m_group.Content) {
            for (const auto& sub : m_group.SubGroups)
                if (sub->Panel && sub->Panel != m_group.Content)
                    sub->Panel->resize(m_group.Content->width(), sub->Panel->height());
        }
        return false;
    }

private:
    TGroup& m_group;
};

} // namespace

// TSubGroup -------------------------------------------------------------------------------

void TSubGroup::SetHidden(bool hidden, bool visible) {
    // Hidden is stored even when the panel is missing. The panel shows only when the caller wants
    // it visible and it is not hidden, and the group is laid out again so the remaining lines
    // close up.
    Hidden = hidden;
    if (Panel)
        Panel->setVisible(visible && !hidden);
    Group->Layout();
}

// THeaderButton ------------------------------------------------------------------------------

THeaderButton::THeaderButton(QWidget* parent) : QToolButton(parent) {
    // NoFocus keeps a click on the header from taking keyboard focus away from the edit controls.
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus);
}

// The style draws only the frame and background, with text and icon removed from the option. Icon
// and caption are then drawn here by hand, so they sit at the left instead of wherever the style
// would put them.
void THeaderButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    // The caption on the left, pushed when the button is down.
    QRect area = rect().adjusted(4, 0, -4, 0);
    if (isDown())
        area.translate(1, 1);
    // The icon is centred vertically, and the caption starts 4 px to its right.
    if (!icon().isNull()) {
        const QSize size = iconSize();
        icon().paint(&painter, QRect(area.left(), area.top() + (area.height() - size.height()) / 2,
                                     size.width(), size.height()));
        area.setLeft(area.left() + size.width() + 4);
    }
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());
}

// TGroup -------------------------------------------------------------------------------------

TGroup::TGroup(TPanel* panel, const TExpandHandler& expandHandler, const QList<QIcon>& images)
    : Panel(panel), m_images(images) {
    // The box is taken to be the panel's first direct child and the content panel the box's first
    // direct child. value(0) yields nullptr when there is none, and Content also stays null when
    // that child is not a TPanel.
    const QList<QWidget*> children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    Box = children.value(0);
    if (Box) {
        const QList<QWidget*> inBox = Box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        Content = qobject_cast<TPanel*>(inBox.value(0));
    }
    // The title moves onto the header button and the group box title is cleared, so the caption is
    // not drawn twice.
    auto* groupBox = qobject_cast<QGroupBox*>(Box.data());
    if (expandHandler && groupBox) {
        auto* button = new THeaderButton(groupBox);
        button->setText(groupBox->title());
        QFont font = button->font();
        font.setPointSize(10);
        button->setFont(font);
        button->resize(groupBox->width(), button->sizeHint().height());
        // The button is the connection's context object, so the connection ends when the button is
        // destroyed. The handler receives the button as its argument.
        QObject::connect(button, &QToolButton::clicked, button,
                         [button, expandHandler] { expandHandler(button); });
        button->show();
        HeaderButton = button;

        // On the header button: a click on it is a click on the header.
        auto* label = new QLabel(QStringLiteral("Раскрыть"), button);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont plain = label->font();
        plain.setBold(false);
        plain.setItalic(false);
        plain.setUnderline(false);
        label->setFont(plain);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(palette);
        label->show();
        StateLabel = label;

        groupBox->setTitle(QString());
    }
    // With content, the header height is whatever the box holds beyond its content. Without
    // content it is fixed: 32 with a header, 24 without.
    if (Content)
        HeaderHeight = Box->height() - Content->height();
    else
        HeaderHeight = HasHeader() ? 32 : 24;
    // The anchors are built after the header exists so that placeHeader can size it right away.
    // SetCollapsed(false) then sets the initial icon and label text.
    auto anchors = std::make_unique<TGroupAnchors>(*this);
    anchors->placeHeader();
    m_anchors = std::move(anchors);
    SetCollapsed(false);
}

// Drops every connection on the header's clicked signal, so the expand handler cannot run for a
// group that is being destroyed.
TGroup::~TGroup() {
    if (HeaderButton)
        QObject::disconnect(HeaderButton, &QToolButton::clicked, nullptr, nullptr);
}

// Image 0 marks an expanded group and image 1 a collapsed one; a shorter list gives an empty icon.
// The label text changes length, so the header is placed again.
void TGroup::SetCollapsed(bool collapsed) {
    Collapsed = collapsed;
    if (HeaderButton)
        HeaderButton->setIcon(m_images.value(collapsed ? 1 : 0));
    if (StateLabel) {
        StateLabel->setText(collapsed ? QStringLiteral("Раскрыть") : QStringLiteral("Скрыть"));
        static_cast<TGroupAnchors*>(m_anchors.get())->placeHeader();
    }
}

// isHidden looks only at the panel's own explicit hide, so the answer stays correct while the
// whole group or window is hidden.
bool TGroup::AnyVisibleSubGroup() const {
    for (const auto& sub : SubGroups)
        if (sub->Panel && !sub->Panel->isHidden())
            return true;
    return false;
}

// Visible lines are stacked from the top at full content width. Example: lines of 20 and 30 px
// give content 50, box 50 plus HeaderHeight, and a fixed panel height of box plus 8.
void TGroup::Layout() {
    if (!Content || !Box || !Panel)
        return;
    int y = 0;
    for (const auto& sub : SubGroups) {
        if (!sub->Panel || sub->Panel->isHidden())
            continue;
        sub->Panel->setGeometry(0, y, Content->width(), sub->Panel->height());
        y += sub->Panel->height();
    }
    Content->resize(Content->width(), y);
    // A group with a header and no visible line shrinks to its header button alone.
    if (y != 0 || !HasHeader())
        y += HeaderHeight;
    else
        y = HeaderButton->height(); // a collapsible group with no line keeps its header only
    Box->resize(Box->width(), y);
    Panel->setFixedHeight(Box->height() + 8);
}

// A group without a header and with no visible line has nothing to show, so its panel is hidden
// and it is not laid out.
void TGroup::Update() {
    const bool shown = HasHeader() || AnyVisibleSubGroup();
    if (shown)
        Layout();
    if (Panel)
        Panel->setVisible(shown);
}

void TGroup::SortSubGroups() {
    sortByTabOrder(SubGroups, [](const TSubGroup& sub) { return sub.Panel ? sub.Panel->TabOrder() : 0; });
}

// TControlGroupManager --------------------------------------------------------------------------

TControlGroupManager::TControlGroupManager(const QList<QIcon>& images, const TExpandHandler& expandHandler,
                                           QWidget* window)
    : Images(images), ExpandHandler(expandHandler), Window(window) {}

TControlGroupManager::~TControlGroupManager() = default;

// The search for the line panel starts at the control's parent, so a control that is itself a top
// panel is not taken as its own line.
TSubGroup* TControlGroupManager::FindOrCreateSubGroup(QWidget* control) {
    TPanel* subPanel = nullptr;
    for (QWidget* w = control ? control->parentWidget() : nullptr; w && !subPanel; w = w->parentWidget())
        if (isTopPanel(w))
            subPanel = static_cast<TPanel*>(w);
    TPanel* groupPanel = nullptr;
    // Only a top panel found before any scroll area counts as the group. Reaching a scroll area
    // first makes the line a group of its own.
    for (QWidget* w = subPanel ? subPanel->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (isScrollBox(w)) {
            groupPanel = subPanel; // a group of one line
            break;
        }
        if (isTopPanel(w)) {
            groupPanel = static_cast<TPanel*>(w);
            break;
        }
    }
    // Thrown when no line panel is found, or when the walk above it ends without reaching a top
    // panel or a scroll area. The message carries the control's object name.
    if (!groupPanel)
        throw EInvalidCast(QStringLiteral("Не определена группа элемента управления '") +
                           (control ? control->objectName() : QString()) + u'\'');

    // Groups and lines are created at most once per panel, so later controls of the same line join
    // the existing TSubGroup.
    TGroup* group = nullptr;
    for (const auto& g : Groups)
        if (g->Panel == groupPanel)
            group = g.get();
    if (!group) {
        Groups.push_back(std::make_unique<TGroup>(groupPanel, ExpandHandler, Images));
        group = Groups.back().get();
    }
    TSubGroup* sub = nullptr;
    for (const auto& s : group->SubGroups)
        if (s->Panel == subPanel)
            sub = s.get();
    if (!sub) {
        group->SubGroups.push_back(std::make_unique<TSubGroup>(subPanel, group));
        sub = group->SubGroups.back().get();
    }
    sub->AddControl(control);
    return sub;
}

// Thrown when no group has this box, never returning null.
TGroup* TControlGroupManager::FindGroupByBox(const QWidget* box) const {
    for (const auto& g : Groups)
        if (g->Box == box)
            return g.get();
    throw EListError(QStringLiteral("List index out of bounds (-1)"));
}

void TControlGroupManager::Arrange() {
    // Groups are ordered first, then the lines of each group; a missing panel counts as tab order
    // 0.
    sortByTabOrder(Groups, [](const TGroup& g) { return g.Panel ? g.Panel->TabOrder() : 0; });
    for (const auto& g : Groups)
        g->SortSubGroups();
}

// Registers the resource file compiled as "edit", so the ":/" icon paths below can be resolved.
static void initResources() {
    Q_INIT_RESOURCE(edit);
}

QList<QIcon> CollapseImages() {
    initResources();
    // The order matches SetCollapsed: index 0 for an expanded group, index 1 for a collapsed one.
    return {QIcon(QStringLiteral(":/COLLAPSE_EXPANDED")), QIcon(QStringLiteral(":/COLLAPSE_COLLAPSED"))};
}
