//Maya ASCII 2016 scene
file -rdi 1 -ns "ns" -rfn "nsRN" -op "v=0;" -typ "mayaAscii"
		 "/no/such/rig.ma";
file -r -ns "ns" -dr 1 -rfn "nsRN" -op "v=0;" -typ "mayaAscii" "/no/such/rig.ma";
requires maya "2016";
currentUnit -l centimeter -a degree -t pal;
createNode transform -n "curve1";
createNode nurbsCurve -n "curveShape1" -p "curve1";
	setAttr -k off ".v";
	setAttr ".cc" -type "nurbsCurve" 
		3 2 0 no 3
		7 0 0 0 1 2 2 2
		5
		0 0 0
		1 1 0
		2 0 0
		3 1 0
		4 0 0
		;
createNode reference -n "nsRN";
	setAttr ".ed" -type "dataReferenceEdits" 
		"nsRN"
		"nsRN" 0;
lockNode -l 1 ;
createNode animCurveTL -n "curve1_translateX";
	setAttr ".tan" 18;
	setAttr -s 3 ".ktv[0:2]"  1 0 12 5.5 24 0;
connectAttr "curve1_translateX.o" "curve1.tx";
connectAttr "ns:ctrl.msg" "curve1.ihi";
relationship "link" ":lightLinker1" ":initialShadingGroup.message" ":defaultLightSet.message";
