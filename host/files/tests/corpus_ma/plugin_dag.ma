//Maya ASCII 2018ff07 scene
requires maya "2018ff07";
requires -nodeType "aim_transform" "Nodes101" "Unknown";
createNode transform -n "root";
createNode aim_transform -n "buffer_aim" -p "root";
	setAttr ".t" -type "double3" 1 2 3 ;
	setAttr ".driver" 4;
createNode mesh -n "shapeX" -p "buffer_aim";
createNode fancyLocator -n "fancyShape" -p "root";
createNode fosterParent -n "RNfosterParent1";
createNode transform -n "orphan" -p "RNfosterParent1";
createNode camera -n "camShape" -p "root";
createNode transform -n "imagePlane1" -p "camShape";
createNode imagePlane -n "imagePlaneShape1" -p "imagePlane1";
select -ne "|root|camShape->imagePlane1";
	setAttr ".ty" -1;
