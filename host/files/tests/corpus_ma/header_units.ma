//Maya ASCII 2020 scene
//Name: header_units.ma
requires maya "2020";
requires -nodeType "fancyNode" -dataType "fancyData" "fancyPlugin" "1.0";
currentUnit -l meter -a radian -t ntsc;
fileInfo "application" "maya";
fileInfo "note" "quote \" and backslash \\";
dataStructure -fmt "raw" -as "name=tags:string=tag:int32=n";
createNode transform -s -n "persp";
	setAttr ".t" -type "double3" 1.5 2 -3e-2 ;
	setAttr ".r" -type "double3" 0.5 0 1.5707963 ;
createNode transform -n "root";
	setAttr ".ro" 3;
	setAttr -l on ".sx";
	setAttr -k off ".v";
createNode transform -n "child" -p "root";
	setAttr ".rp" -type "double3" 1 0 0 ;
lockNode -l 1 "child";
select -ne :time1;
	setAttr ".o" 12;
select -ne "root";
