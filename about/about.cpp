#include "about/about.h"

namespace kiln {

Taboutbox::Taboutbox(QWidget* parent) : QDialog(parent) { setWindowTitle("About..."); }

}  // namespace kiln
