#pragma once
// The rules that need no window, in one header for the forms.
#include "util/association.h"
#include "util/dialogs.h"
#include "util/errorhook.h"
#include "util/errors.h"
#include "util/eventpump.h"
#include "util/files.h"
#include "util/intparse.h"
#include "util/paths.h"
#include "util/placement.h"
#include "util/process.h"
#include "util/programpath.h"
#include "util/settings.h"
