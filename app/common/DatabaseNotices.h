#pragma once

// The notices the database leaves for the user (an index it could not read and rebuilt): shown, each
// in a warning box, by the windows once the command that led to them is done, and written to the
// trace. Nothing when there are none.
void showDatabaseNotices();
