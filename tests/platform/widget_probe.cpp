// Compiled only by the test core_cannot_include_widgets, which expects this to fail.
#include <QWidget>

int main()
{
    QWidget w;
    return 0;
}
