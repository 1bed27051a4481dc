/*
 * Builds the labels that dialogs use for fixed texts and pictures. Both functions turn a layout
 * rectangle into pixels, store the control id as a property and hand the label to the parent,
 * which owns it. Texts may outgrow their rectangle, pictures never do.
 */
#include "shell/static_controls.h"

#include <algorithm>

namespace korvane::shell {

namespace {

// Whether the label's wrapped text fits the given width within the given height.
bool fits(const QLabel& label, int width, int height) {
    return label.heightForWidth(width) <= height;
}

}  // namespace

// The text is measured in the font the label inherits, so the parent's font has to be set before
// this call.
QLabel* addStaticText(QWidget* parent, const DialogUnits& units, const QRect& layoutRect,
                      const QString& text, TextAlignment alignment, int id) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop |
                        (alignment == TextAlignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft));
    label->setProperty(kControlIdProperty, id);

    const QRect box =
        units.rect(layoutRect.x(), layoutRect.y(), layoutRect.width(), layoutRect.height());
    // Centred texts grow on both sides of their centre, kept in twice its x coordinate.
    const int parentWidth = parent->width() > 0 ? parent->width() : box.right() + 1;
    // Twice the centre stays whole for odd widths: left 40 and width 21 give 101. In a parent 120
    // wide the text may then grow to min(101, 139) = 101, where it touches the left edge.
    const int twiceCentre = 2 * box.left() + box.width();
    const int widest = alignment == TextAlignment::Centre
                           ? std::min(twiceCentre, 2 * parentWidth - twiceCentre)
                           : parentWidth - box.left();
    int width = box.width();
    // Growing pixel by pixel finds the narrowest width that fits. A parent without a width yet
    // counts as ending at the box's right edge, so there the text can only grow taller.
    while (!fits(*label, width, box.height()) && width < widest) {
        ++width;
    }
    const int height = std::max(box.height(), label->heightForWidth(width));
    const int left = alignment == TextAlignment::Centre ? (twiceCentre - width) / 2 : box.left();
    label->setGeometry(left, box.top(), width, height);
    return label;
}

QLabel* addStaticPicture(QWidget* parent, const DialogUnits& units, const QRect& layoutRect,
                         const QPixmap& picture, bool sunken, int id) {
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    // Without this the picture would keep its own size instead of filling the rectangle.
    label->setScaledContents(true);
    if (sunken) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    label->setProperty(kControlIdProperty, id);
    label->setGeometry(
        units.rect(layoutRect.x(), layoutRect.y(), layoutRect.width(), layoutRect.height()));
    return label;
}

}  // namespace korvane::shell
