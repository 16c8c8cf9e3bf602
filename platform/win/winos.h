// Everything of the OS stand-in in one include, as a Windows program includes one header.
#pragma once

#include "platform/win/win_codepage.h"
#include "platform/win/win_com.h"
#include "platform/win/win_crt.h"
#include "platform/win/win_module.h"
#include "platform/win/win_msgbox.h"
#include "platform/win/win_shell.h"
#include "platform/win/win_thread.h"
#include "platform/win/win_types.h"
#include "platform/win/win_uuid.h"
