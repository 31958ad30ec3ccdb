/*
 * Builds the dark palette and installs it, together with the Fusion style, for the whole
 * application. DarkPalette only returns the palette. ApplyDarkLook sets the style and then the
 * palette.
 */
#include "common/DarkLook.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyleFactory>

namespace ostra {

QPalette DarkPalette()
{
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1f, 0x1f, 0x21), button(0x36, 0x36, 0x3a);
    const QColor text(0xdd, 0xdd, 0xdd), dim(0x80, 0x80, 0x84), highlight(0x3d, 0x6f, 0xb4);
    QPalette p;
    // Active and Inactive get the same colours, so a window keeps its look when it loses focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, dim);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, QColor(0x6f, 0xa8, 0xff));
        p.setColor(group, QPalette::Light, QColor(0x4a, 0x4a, 0x4f));
        p.setColor(group, QPalette::Midlight, QColor(0x40, 0x40, 0x44));
        p.setColor(group, QPalette::Mid, QColor(0x24, 0x24, 0x27));
        p.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    // Disabled widgets take the window colour as their background and the dim grey for their text
    // roles, so they read as greyed out against the normal look.
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, dim);
    // A selection in a disabled widget shows the button colour instead of the blue highlight.
    p.setColor(QPalette::Disabled, QPalette::Highlight, button);
    return p;
}

void ApplyDarkLook(QApplication &app)
{
    // If Fusion cannot be created, the current style stays, but the palette is still applied.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(DarkPalette());
}

} // namespace ostra
