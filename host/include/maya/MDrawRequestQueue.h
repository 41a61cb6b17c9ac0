#pragma once
// The queue of draw requests lives beside MDrawRequest.
#include <maya/MDrawRequest.h>
