//Maya ASCII 2018 scene
requires maya "2018";
currentUnit -l centimeter -a degree -t film;
createNode transform -n "a";
createNode joint -n "j1" -p "a";
	setAttr ".jo" -type "double3" 0 90 0 ;
createNode joint -n "j2" -p "j1";
	setAttr ".t" -type "double3" 2 0 0 ;
createNode fancyNode -n "f1";
	setAttr ".foo" 3;
	setAttr ".bar[2].baz" -type "string" "x";
	setAttr -s 4 ".lst";
createNode script -n "uiConfigurationScriptNode";
	setAttr ".b" -type "string" (
		"// comment in a script\n"
		+ "if (`exists foo`) { foo; }\n");
	setAttr ".st" 3;
if (1) { setAttr "a.tx" 4; }
{
	string $n = "a.ty";
	setAttr $n 5;
}
rename -uid "0A1B-2C";
select -ne :hardwareRenderingGlobals;
	setAttr ".otfna" -type "stringArray" 2 "NURBS Curves" "Polygons" ;
connectAttr "f1.out" "a.tz";
select -cl;
