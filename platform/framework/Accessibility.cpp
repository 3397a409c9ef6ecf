#include "platform/framework/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <utility>

#include "platform/framework/AccessibleListBox.h"
#include "platform/framework/AccessibleStatusLine.h"

namespace {
// Dynamic properties that mark the framework's controls for the factory.
constexpr char kListBoxProperty[] = "marivennListBox";
constexpr char kStatusLineProperty[] = "marivennStatusLine";
constexpr char kCaptionProperty[] = "marivennCaption";

// Qt's own switch: join the accessibility bus whenever it is there.
constexpr char kAlwaysOnVariable[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

// When a list box takes the focus, screen readers hear the list; its current line, which
// holds the keyboard, is told to them as the focus right after, as when it moves.
class ListFocusFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && QAccessible::isActive()) {
            // Queued: Qt tells of the list's own focus after this event.
            QPointer<QListWidget> list = qobject_cast<QListWidget*>(watched);
            QMetaObject::invokeMethod(
                this,
                [list] {
                    if (list != nullptr && list->hasFocus() && list->currentRow() >= 0) {
                        QAccessibleEvent focus(list.data(), QAccessible::Focus);
                        focus.setChild(list->currentRow());
                        QAccessible::updateAccessibility(&focus);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

ListFocusFollower& TheListFocusFollower() {
    static auto* follower = new ListFocusFollower;
    return *follower;
}

// The news a window's status line announces at the end of the current step: its own new
// text wins over a caption that changed with it (the caption follows from the news).
struct PendingNews {
    QPointer<QLabel> statusLine;
    QString text;
    bool fromStatusLine = false;
};

PendingNews& Pending() {
    static PendingNews pending;
    return pending;
}

void AnnounceLater(QLabel* statusLine, const QString& text, bool fromStatusLine) {
    PendingNews& pending = Pending();
    const bool queued = pending.statusLine != nullptr;
    if (queued && pending.fromStatusLine && !fromStatusLine) {
        return;
    }
    pending = {statusLine, text, fromStatusLine};
    if (queued) {
        return;
    }
    QMetaObject::invokeMethod(
        statusLine,
        [] {
            const PendingNews news = std::exchange(Pending(), PendingNews{});
            if (news.statusLine == nullptr || !QAccessible::isActive()) {
                return;
            }
            auto* iface = dynamic_cast<AccessibleStatusLine*>(
                QAccessible::queryAccessibleInterface(news.statusLine.data()));
            if (iface != nullptr) {
                iface->Announce(news.text);
            }
        },
        Qt::QueuedConnection);
}

QLabel* StatusLineOf(const QWidget* widget) {
    for (QLabel* label : widget->window()->findChildren<QLabel*>()) {
        if (label->property(kStatusLineProperty).toBool()) {
            return label;
        }
    }
    return nullptr;
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    if (object->property(kListBoxProperty).toBool()) {
        if (auto* list = qobject_cast<QListWidget*>(object)) {
            return new AccessibleListBox(list);
        }
    }
    if (object->property(kStatusLineProperty).toBool()) {
        if (auto* label = qobject_cast<QLabel*>(object)) {
            return new AccessibleStatusLine(label);
        }
    }
    return nullptr;
}
}  // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void JoinAccessibilityBusAlways() {
    if (!qEnvironmentVariableIsSet(kAlwaysOnVariable)) {
        qputenv(kAlwaysOnVariable, "1");
    }
}

void MarkListBox(QListWidget* list) {
    list->setProperty(kListBoxProperty, true);
    list->installEventFilter(&TheListFocusFollower());
}

void MarkStatusLine(QLabel* label) {
    label->setProperty(kStatusLineProperty, true);
}

void NotifyTextChanged(QLabel* label, const QString& before) {
    if (!QAccessible::isActive() || before == label->text()) {
        return;
    }
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    if (iface == nullptr || iface->textInterface() == nullptr) {
        return;
    }
    QAccessibleTextUpdateEvent event(label, 0, before, label->text());
    QAccessible::updateAccessibility(&event);
    if (label->property(kStatusLineProperty).toBool() && !label->text().isEmpty()) {
        AnnounceLater(label, label->text(), true);
    }
}

QString CaptionWithoutMnemonic(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i;
        }
        plain.append(caption[i]);
    }
    return plain;
}

void NotifyCaptionChanged(QAbstractButton* button, const QString& before) {
    const QString now = CaptionWithoutMnemonic(button->text());
    if (!QAccessible::isActive() || now.isEmpty() || now == CaptionWithoutMnemonic(before)) {
        return;
    }
    if (QLabel* statusLine = StatusLineOf(button)) {
        AnnounceLater(statusLine, now, false);
    }
}

void SetCaptionOf(QLabel* value, QLabel* caption) {
    value->setProperty(kCaptionProperty, QVariant::fromValue(QPointer<QObject>(caption)));
    UpdateCaptionedName(value);
}

void UpdateCaptionedName(QLabel* value) {
    auto* caption =
        qobject_cast<QLabel*>(value->property(kCaptionProperty).value<QPointer<QObject>>());
    if (caption == nullptr) {
        return;
    }
    value->setAccessibleName(
        value->text().isEmpty() ? QString() : caption->text() + QLatin1Char(' ') + value->text());
}
