#pragma once

#include "platform/report/ReportObject.h"

#include <QRect>

#include <memory>
#include <string>

class QPainter;

// The base of the custom views a report draws itself (the charts). A view keeps all it draws in one
// persisted text: when the view prints, the engine stores that text in the finished page with the
// view's class name; to draw the page it builds a view of that class by name, gives it the text, and
// the view parses it once, before its first draw, and then draws from the parsed data alone.
class ReportView : public ReportObject {
public:
    explicit ReportView(QString className, QString name = QString());
    Kind kind() const override { return Kind::View; }

    // The name the class is registered under (ReportViewRegistry).
    const QString& className() const { return m_className; }

    const std::string& persistedText() const { return *m_persisted; }
    // A new text is parsed again before the next draw. The shared text is not copied: a prepared page
    // and the views built from it hold one text.
    void setPersistedText(std::string text);
    void setPersistedText(std::shared_ptr<const std::string> text);
    // True until the persisted text has been parsed.
    bool isEmpty() const { return m_empty; }

    // The engine's call when the view prints: the persisted text becomes persistState().
    const std::string& capture();
    // The persisted text as the view holds it, for a prepared page to share.
    const std::shared_ptr<const std::string>& sharedPersistedText() const { return m_persisted; }

    // What a view is drawn with: its rectangle in the painter's pixels, the vertical scale (those
    // pixels per unit of 1/96 inch: 1 at 100 % on a 96-dpi screen) and whether the device is a
    // printer. On paper (printer, PDF) the painter's pixels are the units of the 96-dpi reference,
    // scale 1, and the device scales the picture.
    struct DrawContext {
        QRect rect;
        double scaleY = 1;
        bool printing = false;
    };

    // The engine's drawing call, with the painter in the context's pixels: parses the persisted text when
    // still empty, narrows the clip to the rectangle and calls paintView, then restores the painter.
    // The engine draws the frame afterwards.
    void draw(QPainter& painter, const DrawContext& context);

protected:
    // The base draws a placeholder: a red rectangle with one diagonal.
    virtual void paintView(QPainter& painter, const DrawContext& context);
    virtual std::string persistState() const { return {}; }
    // Reads persistedText() into the view's own data.
    virtual void restoreState() {}

private:
    QString m_className;
    std::shared_ptr<const std::string> m_persisted;
    bool m_empty = true;
};
