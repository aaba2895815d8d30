/*
 * Moves the focus to a label's buddy on a left press, through an event filter that the label owns
 * as its child.
 */
#include "BuddyClick.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace brelvanto {

namespace {

class TBuddyClick : public QObject {
public:
    explicit TBuddyClick(QLabel& Label) : QObject(&Label), Label_(Label) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == &Label_ && Event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
            // Looked up at each press, so a buddy set or changed after installation still counts.
            QWidget* Buddy = Label_.buddy();
            if (Buddy != nullptr && Buddy->isEnabled() && Buddy->isVisible()) {
                Buddy->setFocus(Qt::MouseFocusReason);
            }
        }
        // The press is not consumed: the label still receives it.
        return false;
    }

private:
    QLabel& Label_;
};

} // namespace

void FocusBuddyOnClick(QLabel& Label) {
    Label.installEventFilter(new TBuddyClick(Label));
}

} // namespace brelvanto
