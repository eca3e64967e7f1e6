// Everything a form unit needs of the window library.
#pragma once

#include "Classes.h"
#include "ComCtrls.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "System.h"
#include "jpeg.h"
