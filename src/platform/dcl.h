// Our implode/explode codec (the data compression of archive members and packed files).
#pragma once
