#pragma once

#include "platform/report/PreparedReport.h"

#include <QDeadlineTimer>

#include <memory>

class ReportTemplate;

// Preparation: lays a template's visible pages out into finished pages, walking its data sets and
// calling its event handlers (ReportEvents). It is the only step that lays anything out; the preview,
// the printer and the PDF only draw what it made.
//
// Pagination: each visible template page starts a new output page. A band that does not fit above the
// page footers goes to a new page (footers, new page, page headers, repeated headers, then the band),
// unless it may split, in which case it is cut at the lowest line of its texts that fits and the rest
// goes on. A band that does not fit even on an otherwise empty page is cut there (between lines when
// it may split) or clipped at the page's end: preparation always moves forward.
class ReportEngine {
public:
    // Every page at once. Throws what the handlers throw, and EReportError for a master band whose
    // data set has no callbacks; the progress-stop handler is called in any case.
    static PreparedReport prepare(ReportTemplate& report);
};

// One preparation taken page by page, so that the first pages can be shown while the rest is still to
// come. The template, its data sets and its handlers must outlive it. The constructor calls the
// progress-start handler; the progress-stop handler is called once, when the last page is finished,
// when a handler throws, or when the preparation is given up (destroyed before its end).
class ReportPreparation {
public:
    explicit ReportPreparation(ReportTemplate& report);
    ~ReportPreparation();
    ReportPreparation(const ReportPreparation&) = delete;
    ReportPreparation& operator=(const ReportPreparation&) = delete;

    // Lays out until one more page is finished. False once the preparation is over: every page
    // finished, or a handler threw (preparePage, preparePages and finish pass the exception on).
    bool preparePage();
    // Lays out pages until one is finished after the deadline (at least one page). False once over.
    bool preparePages(const QDeadlineTimer& deadline);
    // Lays out every page that is left.
    void finish();
    // Over: nothing more will be laid out. Complete: over with every page.
    bool isOver() const;
    bool isComplete() const;

    // The pages finished so far, in order: the whole report once complete. The page being laid out is
    // not among them.
    const PreparedReport& report() const;

private:
    class Preparer;
    std::unique_ptr<Preparer> m_preparer;
};
