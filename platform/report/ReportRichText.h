#pragma once

#include "platform/report/ReportObject.h"

#include <memory>
#include <vector>

class QTextDocument;

// A rich-text box. It grows to its content in a band that stretches, and a band allowed to split
// breaks it between two lines.
class ReportRichText : public ReportObject {
public:
    explicit ReportRichText(QString name);
    ~ReportRichText() override;
    Kind kind() const override { return Kind::RichText; }

    // The content; edit it freely.
    QTextDocument& document() { return *m_document; }
    const QTextDocument& document() const { return *m_document; }

    bool stretches() const { return m_stretch; }
    void setStretches(bool on) { m_stretch = on; }

    // A copy of the content laid out at the box's width against the reference device, the inner gaps
    // included: y = 0 is the top of the box. Made again only after the content or the width changed,
    // so a page keeps the copy it was given.
    std::shared_ptr<const QTextDocument> laidOut() const;

    // The heights at which a laid-out document may be cut between two pages: the bottoms of its lines
    // where no other line (a neighbouring table cell) runs across, in increasing order.
    static std::vector<double> breakPositions(const QTextDocument& laidOut);

private:
    bool m_stretch = true;
    mutable std::shared_ptr<const QTextDocument> m_laidOut;
    mutable double m_laidOutWidth = -1;
    std::unique_ptr<QTextDocument> m_document;   // last: it goes first, while the cache still exists
};
