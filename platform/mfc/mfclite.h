// Everything of the class-library stand-in in one include.
#pragma once

#include "platform/mfc/mfc_collections.h"
#include "platform/mfc/mfc_object.h"
#include "platform/mfc/mfc_string.h"
#include "platform/mfc/mfc_thread.h"
