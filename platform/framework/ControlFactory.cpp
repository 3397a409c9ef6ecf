#include "platform/framework/ControlFactory.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/framework/Accessibility.h"
#include "platform/framework/CWnd.h"
#include "platform/framework/DialogUnits.h"
#include "platform/framework/LabelledBy.h"
#include "platform/framework/QtConvert.h"
#include "platform/framework/TabStopDelegate.h"

namespace {
// List boxes expand tabs at stops this many dialog units apart.
constexpr int kListTabStopUnits = 32;

QWidget* CreateButton(const DialogItem& item, QWidget* client) {
    if ((item.dwStyle & BS_TYPEMASK) == BS_GROUPBOX) {
        auto* group = new QGroupBox(ToQt(item.pszText), client);
        // A group box only frames its neighbours: it takes no clicks and lies below.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    auto* button = new QPushButton(ToQt(item.pszText), client);
    button->setAutoDefault(true);
    button->setFocusPolicy((item.dwStyle & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    return button;
}

QWidget* CreateStatic(const DialogItem& item, QWidget* client) {
    auto* label = new QLabel(client);
    label->setFocusPolicy(Qt::NoFocus);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if ((item.dwStyle & SS_TYPEMASK) == SS_ICON) {
        label->setPixmap(IconOf(AfxLoadIcon(item.nIcon))
                             .pixmap(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
    } else {
        label->setWordWrap(true);
    }
    if ((item.dwStyle & SS_SUNKEN) != 0) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        // A sunken text panel is a dialog's status line.
        if ((item.dwStyle & SS_TYPEMASK) != SS_ICON) {
            MarkStatusLine(label);
        }
    }
    return label;
}

QWidget* CreateListBox(const DialogItem& item, QWidget* client, const DialogUnits& units) {
    auto* list = new QListWidget(client);
    MarkListBox(list);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy((item.dwStyle & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy((item.dwStyle & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    if ((item.dwStyle & WS_BORDER) == 0) {
        list->setFrameShape(QFrame::NoFrame);
    }
    if ((item.dwStyle & LBS_USETABSTOPS) != 0) {
        list->setItemDelegate(new TabStopDelegate(MulDiv(kListTabStopUnits, units.baseX, 4), list));
    }
    return list;
}

// A list box has no caption of its own: the group box that frames it names it.
void NameListsAfterTheirGroupBoxes(const std::vector<QWidget*>& controls) {
    for (QWidget* control : controls) {
        auto* group = qobject_cast<QGroupBox*>(control);
        if (group == nullptr || group->title().isEmpty()) {
            continue;
        }
        const QString name = StaticCaption(FromQt(group->title()), 0);
        for (QWidget* framed : controls) {
            if (qobject_cast<QListWidget*>(framed) != nullptr &&
                framed->accessibleName().isEmpty() &&
                group->geometry().contains(framed->geometry())) {
                SetLabelledBy(framed, group, name);
            }
        }
    }
}

// A static text that ends in a colon captions the static text that follows it on its row
// ("Free Memory:" and "640 KB"): the value reads with its caption, as the eye reads them.
void NameValuesAfterTheirCaptions(const DialogTemplate& tmpl,
                                  const std::vector<QWidget*>& controls) {
    for (std::size_t i = 0; i + 1 < tmpl.items.size() && i + 1 < controls.size(); ++i) {
        const DialogItem& item = tmpl.items[i];
        const DialogItem& next = tmpl.items[i + 1];
        auto* caption = qobject_cast<QLabel*>(controls[i]);
        auto* value = qobject_cast<QLabel*>(controls[i + 1]);
        if (caption == nullptr || value == nullptr || (item.dwStyle & SS_TYPEMASK) == SS_ICON ||
            (next.dwStyle & SS_TYPEMASK) == SS_ICON || !caption->text().endsWith(u':')) {
            continue;
        }
        const bool sameRow = next.y < item.y + item.cy && item.y < next.y + next.cy;
        if (sameRow && next.x >= item.x + item.cx) {
            SetCaptionOf(value, caption);
        }
    }
}
}  // namespace

QWidget* CreateControl(const DialogItem& item, QWidget* client, const DialogUnits& units) {
    switch (item.kind) {
        case ControlClass::Button:
            return CreateButton(item, client);
        case ControlClass::Static:
            return CreateStatic(item, client);
        case ControlClass::ListBox:
            return CreateListBox(item, client, units);
    }
    return nullptr;
}

void NameControlsByLayout(const DialogTemplate& tmpl, const std::vector<QWidget*>& controls) {
    NameListsAfterTheirGroupBoxes(controls);
    NameValuesAfterTheirCaptions(tmpl, controls);
}
