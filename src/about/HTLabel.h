#pragma once
// THTLabel: a text label that is a hyperlink. Its colours come from one
// record shared by every label (TSettings; the defaults of the desktop's
// browser settings: blue, red when hovered, magenta once visited, the hover
// colour not used). A click opens the text as a web address, or as a mail
// address when it is no web address; the right button (or the menu key)
// offers 開く and コピー. The label takes the keyboard focus; Enter or Space
// opens it, and screen readers see a link named by its text.
//
// User-interface thread only.

#include "util/ColorText.h"

#include <QLabel>

class QMenu;

// "r,g,b" with three decimal numbers 0..255 -> red + green*256 + blue*65536
// with the palette-relative flag (0x2000000). False when the text is not of
// that form (the value is then left alone).
bool ParseRGBText(const QString &text, TColor *color);
// The text after the first `start`, cut before the next `end`; empty when
// either is missing.
QString ExtractBetween(const QString &text, const QString &start, const QString &end);
// Opens a web address, or a mail address (given without "mailto:"),
// through the desktop. False when nothing could open it.
bool OpenLinkText(const QString &text, bool isMail);
// Whether the label text is opened as a web address.
bool IsWebAddress(const QString &text);

class THTLabel : public QLabel
{
    Q_OBJECT
public:
    struct TSettings
    {
        QString AColor = QStringLiteral("0,0,255");
        QString AColorHover = QStringLiteral("255,0,0");
        QString AColorVisited = QStringLiteral("255,0,255");
        QString UseHover = QStringLiteral("no");
    };
    static TSettings &Settings(); // shared by every label
    static bool Hover();          // the mouse is over a label

    explicit THTLabel(QWidget *owner = nullptr);

    // Marks the link visited, raises clicked, then opens the text.
    void Click();
    QMenu *PopupMenu() const;
    // The colour and underline Paint uses now.
    QColor LinkColor() const;
    bool LinkUnderlined() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool FPressed = false;
    bool FVisited = false;
};
