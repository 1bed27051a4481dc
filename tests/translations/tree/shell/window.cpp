// The check's fixture, never built: one text translated, one new text without its translation.
#include <QCoreApplication>

struct Window {
    Q_DECLARE_TR_FUNCTIONS(Window)

public:
    static QString translated() { return tr("Маршруты"); }
    static QString added() { return tr("Новый текст"); }
};
