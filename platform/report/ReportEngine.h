#pragma once

#include "platform/report/PreparedReport.h"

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
    // Throws what the handlers throw, and EReportError for a master band whose data set has no
    // callbacks; the progress-stop handler is called in any case.
    static PreparedReport prepare(ReportTemplate& report);
};
