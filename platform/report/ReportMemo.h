#pragma once

#include "platform/report/PreparedPage.h"
#include "platform/report/ReportObject.h"

#include <QColor>
#include <QFont>

// A text box. Its text may hold bracketed expressions, resolved when it prints; line feeds in the text
// start new lines and word wrap breaks the rest at the box's width.
class ReportMemo : public ReportObject {
public:
    explicit ReportMemo(QString name);
    Kind kind() const override { return Kind::Memo; }

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    const QFont& font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    const QColor& textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    // An invalid colour leaves the box transparent.
    const QColor& fill() const { return m_fill; }
    void setFill(const QColor& color) { m_fill = color; }

    // Horizontal (left, centre, right) and vertical (top, centre, bottom) alignment.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    // Text beyond the box is cut off; otherwise it runs over the box's edges.
    bool isClipped() const { return m_clipped; }
    void setClipped(bool on) { m_clipped = on; }
    // The box grows to its text (in a band that stretches).
    bool stretches() const { return m_stretch; }
    void setStretches(bool on) { m_stretch = on; }

    // The lines of a resolved text, broken at the box's width against the reference device; origins
    // are placed horizontally and from the top of the text, without the vertical alignment.
    struct Layout {
        std::vector<PreparedTextLine> lines;
        double lineHeight = 0;
        double height = 0;   // the box height the text needs, gaps included
    };
    Layout layout(const QString& resolvedText) const;
    // Moves the lines to the box height's vertical alignment.
    void alignVertically(Layout& layout, double boxHeight) const;

private:
    QString m_text;
    QFont m_font;
    QColor m_textColor = Qt::black;
    QColor m_fill;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;
    bool m_wordWrap = true;
    bool m_clipped = true;
    bool m_stretch = false;
};
