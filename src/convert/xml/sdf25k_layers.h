// The nineteen output sets of the 1:25,000 spatial data framework, JPGIS
// edition, in dialog order (row n is "ShapeName%02d" and the writer index).
#pragma once

#include <vector>

#include "convert/xml/jpgis_layers.h"

namespace grivlet::xml {

const std::vector<LayerDef>& sdf25k_layers();

}  // namespace grivlet::xml
