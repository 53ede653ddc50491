#pragma once

class QPaintDevice;

// The one device every report is laid out against: 96 dots per inch, so that one device pixel is one
// engine unit. Line and page breaks are computed here once and the preview, the printer and the PDF
// only draw them, so the three never disagree. Needs the application object (fonts).
QPaintDevice* reportReferenceDevice();
